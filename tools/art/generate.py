#!/usr/bin/python3
"""Render every picture of the painted face into art/ (or the given folder).

    /usr/bin/python3 tools/art/generate.py [output-folder]

Each density is rendered at its own resolution; output is deterministic."""

import math
import os
import sys
import time
import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from common import Grid, to_u8                     # noqa: E402
import panel                                       # noqa: E402
import parts                                       # noqa: E402

SIZES = {
    "panel": [(720, 480), (1440, 960), (2160, 1440)],
    "boot": [(217, 204), (433, 407), (648, 611)],
    "bootweight": [(217, 204), (433, 407), (648, 611)],
    "lever": [(32, 36), (64, 71), (96, 107)],
    "knob": [(111, 110), (221, 220), (332, 330)],
    "knobshadow": [(122, 94), (244, 188), (366, 281)],
    "tab": [(33, 57), (66, 114), (98, 172)],
    "keyup": [(57, 72), (114, 144), (172, 217)],
    "keydown": [(57, 72), (114, 144), (172, 217)],
    "logo": [(44, 44), (88, 88), (132, 132)],
}


def save(img, out, name, n):
    path = os.path.join(out, "%s@%dx.png" % (name, n))
    want = SIZES[name][n - 1]
    assert img.size == want, (name, n, img.size, want)
    img.save(path, optimize=True)
    print("  %-24s %5d x %-5d %8d bytes" % (os.path.basename(path), img.size[0], img.size[1],
                                            os.path.getsize(path)))


def rgba_image(a):
    return Image.fromarray(to_u8(a), "RGBA")


def render_density(n, out):
    d = 720 * n / 1536.0
    pw, ph = SIZES["panel"][n - 1]
    g = Grid(0, 0, d, d, pw, ph, pad=0)
    rgb = panel.render(g, insert_down=True, send_down=False)
    pan = to_u8(rgb)
    save(Image.fromarray(pan, "RGB"), out, "panel", n)

    # the boot is the panel's own pixels in the boot region
    bw, bh = SIZES["boot"][n - 1]
    e = math.floor(450 * d + 1e-9)
    f = math.floor(590 * d + 1e-9)
    save(Image.fromarray(pan[f:f + bh, e:e + bw], "RGB"), out, "boot", n)
    gb = Grid(e / d, f / d, d, d, bw, bh)
    w = panel.boot_weight(gb)
    w[0, :] = w[-1, :] = 0
    w[:, 0] = w[:, -1] = 0
    wv = np.clip(w * 255 + 0.5, 0, 255).astype(np.uint8)
    save(Image.fromarray(np.stack([wv, wv, wv], 2), "RGB"), out, "bootweight", n)

    # keys: the scene rendered over the Insert key's box at the key sheet size
    kw, kh = SIZES["keyup"][n - 1]
    x0, y0, x1, y1 = panel.KEYS["insert"]
    pad = int(math.ceil(48 * d))
    for name, down in (("keyup", False), ("keydown", True)):
        gk = Grid(x0, y0, kw / (x1 - x0), kh / (y1 - y0), kw, kh, pad=pad)
        k = gk.crop(panel.render(gk, insert_down=down, send_down=False))
        save(Image.fromarray(to_u8(k), "RGB"), out, name, n)

    save(rgba_image(parts.lever(*SIZES["lever"][n - 1])), out, "lever", n)
    save(rgba_image(parts.knob(*SIZES["knob"][n - 1])), out, "knob", n)
    save(rgba_image(parts.knob_shadow(*SIZES["knobshadow"][n - 1])), out, "knobshadow", n)
    save(rgba_image(parts.tab(*SIZES["tab"][n - 1])), out, "tab", n)
    save(rgba_image(parts.logo(n)), out, "logo", n)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "art")
    os.makedirs(out, exist_ok=True)
    dens = [int(a) for a in os.environ.get("ART_DENSITIES", "1,2,3").split(",")]
    for n in dens:
        t = time.time()
        print("density %dx" % n)
        render_density(n, out)
        print("  (%.1f s)" % (time.time() - t))


if __name__ == "__main__":
    main()
