#!/usr/bin/python3
"""Render the application icon: the maker's logo badge at the freedesktop
hicolor sizes, into packaging/icons/hicolor (or the given folder).

    /usr/bin/python3 tools/art/icons.py [output-folder]

Each size is drawn at its own resolution by the same code as the face's logo."""

import os
import sys
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from common import to_u8                           # noqa: E402
import parts                                       # noqa: E402

SIZES = [16, 24, 32, 48, 64, 128, 256]
NAME = "corvane"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "packaging", "icons", "hicolor")
    for size in SIZES:
        folder = os.path.join(out, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        img = Image.fromarray(to_u8(parts.logo(size / 44.0)), "RGBA")
        assert img.size == (size, size), (size, img.size)
        path = os.path.join(folder, NAME + ".png")
        img.save(path, optimize=True)
        print("  %-40s %8d bytes" % (os.path.relpath(path, out), os.path.getsize(path)))


if __name__ == "__main__":
    main()
