#!/usr/bin/python3
"""Checks the face pictures in an art folder: every picture at every density
with its exact sheet size, anchors where the face expects them, the boot
weight map black on the boot's border, transparent corners, size budget.

    /usr/bin/python3 check_art.py path/to/art
Exit status 0 when all checks pass; each failure is printed."""

import json
import os
import sys
from PIL import Image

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
# The anchors, in source px, as the folder's art.json records them under "rig".
RIG = {}
KNOB_ANCHOR = KNOB_SOURCE = TAB_SOURCE = SHADOW_CENTRE = None
TAB_POINTER = None


def read_rig(folder):
    global RIG, KNOB_ANCHOR, KNOB_SOURCE, TAB_POINTER, TAB_SOURCE, SHADOW_CENTRE
    with open(os.path.join(folder, "art.json"), encoding="utf-8") as f:
        RIG = json.load(f)["rig"]
    KNOB_ANCHOR = tuple(RIG["knob"]["anchor_in_image"])
    KNOB_SOURCE = tuple(RIG["knob"]["size"])
    box = RIG["tab"]["box"]
    TAB_POINTER = RIG["tab"]["cx_in_image"] - box[0]          # from the tab's left edge
    TAB_SOURCE = (box[2] - box[0], box[3] - box[1])
    SHADOW_CENTRE = tuple(RIG["shadow"]["centre"])
BUDGET = 20 * 1024 * 1024

failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL: " + msg)


def alpha_of(img):
    return img.convert("RGBA").getchannel("A")


def centroid(img, weight):
    """Weighted centre (pixel-centre coordinates) of a picture."""
    w, h = img.size
    px = img.load()
    sx = sy = tot = 0.0
    for y in range(h):
        for x in range(w):
            v = weight(px[x, y])
            if v:
                sx += v * (x + 0.5)
                sy += v * (y + 0.5)
                tot += v
    return (sx / tot, sy / tot, tot) if tot else (None, None, 0)


def check_sizes(folder):
    total = 0
    found = {}
    for name, sizes in SIZES.items():
        for n, size in enumerate(sizes, start=1):
            path = os.path.join(folder, "%s@%dx.png" % (name, n))
            if not os.path.isfile(path):
                fail("missing %s" % path)
                continue
            total += os.path.getsize(path)
            img = Image.open(path)
            img.load()
            if img.size != size:
                fail("%s is %dx%d, expected %dx%d" % (path, img.size[0], img.size[1], *size))
                continue
            found[(name, n)] = img
    for extra in ("backdrop@1x.png", "backdrop@2x.png", "backdrop@3x.png"):
        p = os.path.join(folder, extra)
        if os.path.isfile(p):
            total += os.path.getsize(p)
    if total >= BUDGET:
        fail("pictures total %d bytes, budget %d" % (total, BUDGET))
    print("pictures total %.2f MB" % (total / 1048576.0))
    return found


def check_knob(img, n):
    a = alpha_of(img)
    w, h = img.size
    # the opaque disc: pixels that are fully (or nearly) opaque
    cx, cy, tot = centroid(a, lambda v: 1 if v >= 250 else 0)
    if not tot:
        fail("knob@%dx has no opaque disc" % n)
        return
    ex = KNOB_ANCHOR[0] * w / KNOB_SOURCE[0]
    ey = KNOB_ANCHOR[1] * h / KNOB_SOURCE[1]
    if abs(cx - ex) > 1.0 or abs(cy - ey) > 1.0:
        fail("knob@%dx disc centred at (%.2f, %.2f), anchor (%.2f, %.2f)" % (n, cx, cy, ex, ey))
    # the disc should be round and roughly the knob's 224 px diameter
    diameter = 2 * (tot / 3.141592653589793) ** 0.5 * KNOB_SOURCE[0] / w
    if not 200 <= diameter <= 236:
        fail("knob@%dx opaque disc is %.1f source px across" % (n, diameter))


def check_corners(img, label):
    a = alpha_of(img)
    w, h = a.size
    for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        if a.getpixel((x, y)) != 0:
            fail("%s is not transparent at corner (%d, %d)" % (label, x, y))


def check_tab(img, n):
    """The pointer is the tab's brightest, most saturated warm column."""
    w, h = img.size
    rgba = img.convert("RGBA")
    px = rgba.load()
    best, best_x = -1.0, None
    for x in range(w):
        s = 0.0
        for y in range(h):
            r, g, b, al = px[x, y]
            s += max(r - b, 0) * al / 255.0
        if s > best:
            best, best_x = s, x
    if best <= 0:
        fail("tab@%dx has no pointer to find" % n)
        return
    # centre of mass of the warm columns around the strongest one
    sx = tot = 0.0
    for x in range(max(0, best_x - 3), min(w, best_x + 4)):
        s = 0.0
        for y in range(h):
            r, g, b, al = px[x, y]
            s += max(r - b, 0) * al / 255.0
        if s > 0.4 * best:
            sx += s * (x + 0.5)
            tot += s
    found = sx / tot
    expected = TAB_POINTER * w / TAB_SOURCE[0]
    if abs(found - expected) > 1.0:
        fail("tab@%dx pointer at %.2f sheet px, expected %.2f" % (n, found, expected))


def check_bootweight(img, n):
    r = img.convert("RGBA").getchannel("R")
    w, h = r.size
    border = [(x, 0) for x in range(w)] + [(x, h - 1) for x in range(w)] + \
             [(0, y) for y in range(h)] + [(w - 1, y) for y in range(h)]
    bad = [p for p in border if r.getpixel(p) != 0]
    if bad:
        fail("bootweight@%dx is not 0 on its border (e.g. at %s)" % (n, bad[0]))
    # it must rise to white around the hole at (671, 669) source, boot origin (450, 590)
    d = 720 * n / 1536.0
    e, f = int(450 * d + 1e-9), int(590 * d + 1e-9)
    hx, hy = int(671 * d) - e, int(669 * d) - f
    if r.getpixel((hx, hy)) < 250:
        fail("bootweight@%dx is %d at the hole, expected white" % (n, r.getpixel((hx, hy))))


def check_shadow(img, n):
    a = alpha_of(img)
    w, h = a.size
    cx, cy, tot = centroid(a, lambda v: v)
    if not tot:
        fail("knobshadow@%dx is empty" % n)
        return
    ex, ey = SHADOW_CENTRE[0] * w / 260.0, SHADOW_CENTRE[1] * h / 200.0
    if abs(cx - ex) > 1.5 or abs(cy - ey) > 1.5:
        fail("knobshadow@%dx centred at (%.2f, %.2f), expected (%.2f, %.2f)" % (n, cx, cy, ex, ey))


def main():
    if len(sys.argv) != 2:
        print("usage: check_art.py ART_FOLDER")
        return 2
    read_rig(sys.argv[1])
    found = check_sizes(sys.argv[1])
    for n in (1, 2, 3):
        if ("knob", n) in found:
            check_knob(found[("knob", n)], n)
            check_corners(found[("knob", n)], "knob@%dx" % n)
        if ("logo", n) in found:
            check_corners(found[("logo", n)], "logo@%dx" % n)
        if ("tab", n) in found:
            check_tab(found[("tab", n)], n)
        if ("bootweight", n) in found:
            check_bootweight(found[("bootweight", n)], n)
        if ("knobshadow", n) in found:
            check_shadow(found[("knobshadow", n)], n)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all face pictures present and in place")
    return 0


if __name__ == "__main__":
    sys.exit(main())
