#!/usr/bin/python3
"""Assemble the painted face from the pictures in art/ the way the plug-in
draws it (warped boot, lever, boot lip, knob shadow, knob, printed-H dot,
tab, keys, logo) and save a PNG, so the art can be judged as a whole.

    /usr/bin/python3 tools/art/preview.py [--scale 2] [--gear N|1..5|R]
        [--blend 50] [--send] [--art art] [--out /tmp/face.png]"""

import argparse
import math
import os
import numpy as np
from PIL import Image

from rig import RIG

GEARS = {"N": (0, 0), "1": (-1, -1), "2": (-1, 1), "3": (0, -1), "4": (0, 1),
         "5": (1, -1), "R": (1, 1)}
S60, C60 = math.sin(math.radians(RIG["model"]["phi_deg"])), math.cos(math.radians(RIG["model"]["phi_deg"]))


def stick_pose(a, b):
    m = RIG["model"]
    u0, v0, L, zc, dc = m["u0"], m["v0"], m["Lv"], m["zc"], m["Dc"]
    side, up, down = m["cap_travel"]
    hole_y = RIG["hole_rest"][1]
    tA = math.tan(a * math.radians(m["aMax_deg"]))
    tB = math.tan(-b * math.radians(m["bMax_deg"]))
    n = math.sqrt(tA * tA + tB * tB + 1)
    X, Y, Z = tA / n, tB / n, 1 / n
    u = u0 + L * X
    v = v0 - L * (Z * C60 + Y * S60)
    s = dc / (L * (Y * C60 - Z * S60) + dc + L * S60)
    hx = u0 + side * zc * tA * (1 - 0.5 * max(b, 0))
    hp = v0 - zc * (tB * S60 + C60)
    hy = hole_y + (hp - hole_y) * (down if hp > hole_y else up)
    return (X, Y, Z), u, v, s, hx, hy


def load(art, name, n):
    return Image.open(os.path.join(art, "%s@%dx.png" % (name, n))).convert("RGBA")


def composite(dst, src_rgba):
    a = src_rgba[..., 3:4]
    dst[..., :3] = dst[..., :3] * (1 - a) + src_rgba[..., :3] * a


def draw_affine(dst, img, m):
    """Draw img with the 2x3 forward matrix m (image px -> canvas px)."""
    H, W = dst.shape[:2]
    M = np.array([[m[0], m[1], m[2]], [m[3], m[4], m[5]], [0, 0, 1]], float)
    inv = np.linalg.inv(M)
    pre = np.asarray(img, np.float32) / 255.0
    pre[..., :3] *= pre[..., 3:4]                # premultiply for clean resampling
    chans = []
    for c in range(4):
        ch = Image.fromarray(pre[..., c], "F")
        out = ch.transform((W, H), Image.AFFINE, tuple(inv[:2].flatten()), Image.BILINEAR)
        chans.append(np.asarray(out, np.float32))
    o = np.stack(chans, 2)
    dst[..., :3] = dst[..., :3] * (1 - o[..., 3:4]) + o[..., :3]


def draw_into(dst, img, x, y, w, h):
    iw, ih = img.size
    draw_affine(dst, img, (w / iw, 0, x, 0, h / ih, y))


def rodrigues(n, v):
    ax = np.array([-n[1], n[0], 0.0])
    ln = np.linalg.norm(ax)
    if ln < 1e-9:
        return np.array(v, float)
    ax /= ln
    c, s = n[2], math.hypot(n[0], n[1])
    v = np.array(v, float)
    return v * c + np.cross(ax, v) * s + ax * np.dot(ax, v) * (1 - c)


def warp_boot(boot, weight, d, stick, pose):
    bh, bw = boot.shape[:2]
    e = math.floor(450 * d + 1e-9)
    f = math.floor(590 * d + 1e-9)
    n, u, v, s, hx, hy = pose
    axv = rodrigues(n, (1, 0, 0))
    ayv = rodrigues(n, (0, 1, 0))
    sx = 1 / axv[0]
    sy = S60 / (ayv[2] * C60 + ayv[1] * S60)
    L = min(max(stick[1], 0.0), 1.0)
    hole = (hx - 450, hy - 590)
    rows = (np.arange(bh) + f + 0.5) / d - 590
    cols = (np.arange(bw) + e + 0.5) / d - 450
    S = rows[:, None] * np.ones((1, bw))
    Yc = np.ones((bh, 1)) * cols[None, :]
    if L > 0:
        t = np.clip((S - 36) / 90, 0, 1)
        U = 1 + L * (t * t * (3 - 2 * t) - 1)
    else:
        U = np.ones_like(S)
    W = U * weight
    Yp = Yc + W * ((Yc - hole[0]) * sx + 221 - Yc)
    Zp = S + W * ((S - hole[1]) * sy + 79 - S)
    Zp = np.where(S >= 36, np.maximum(Zp, 36), Zp)
    xs = np.clip((Yp + 450) * d - e - 0.5, 0, bw - 1)
    ys = np.clip((Zp + 590) * d - f - 0.5, 0, bh - 1)
    x0 = np.floor(xs).astype(int)
    y0 = np.floor(ys).astype(int)
    x1 = np.minimum(x0 + 1, bw - 1)
    y1 = np.minimum(y0 + 1, bh - 1)
    fx = (xs - x0)[..., None]
    fy = (ys - y0)[..., None]
    a = boot[y0, x0] * (1 - fx) + boot[y0, x1] * fx
    b = boot[y1, x0] * (1 - fx) + boot[y1, x1] * fx
    out = a * (1 - fy) + b * fy
    out = np.floor(out * 255 + 0.5) / 255
    return np.where((W <= 0)[..., None], boot, out), e, f


def render(art, n, gear, blend, send):
    panel = load(art, "panel", n)
    d = panel.size[0] / 1536.0
    k = d
    canvas = np.asarray(panel, np.float32)[..., :3] / 255.0
    canvas = canvas.copy()
    stick = GEARS[gear]
    pose = stick_pose(*stick)
    (X, Y, Z), u, v, s, hx, hy = pose
    boot = np.asarray(load(art, "boot", n), np.float32)[..., :3] / 255.0
    weight = np.asarray(load(art, "bootweight", n), np.float32)[..., 0] / 255.0
    warped, e, f = warp_boot(boot, weight, d, stick, pose)
    bh, bw = boot.shape[:2]
    canvas[f:f + bh, e:e + bw] = warped
    # lever from 14 below the hole up to the knob
    lever = load(art, "lever", n)
    dx, dy = u - hx, v - hy
    g = math.hypot(dx, dy)
    th = math.atan2(dx, -dy)
    ct, st = math.cos(th), math.sin(th)
    lw, lh = lever.size
    sxl, syl = 68 / lw, (g + 14) / lh
    # local = (px*sxl - 34, py*syl - g); canvas = k * (R local + hole)
    m = (k * ct * sxl, -k * st * syl, k * (ct * -34 - st * -g + hx),
         k * st * sxl, k * ct * syl, k * (st * -34 + ct * -g + hy))
    draw_affine(canvas, lever, m)
    Hc, Wc = canvas.shape[:2]
    yy, xx = np.mgrid[0:Hc, 0:Wc].astype(np.float32)
    px, py = (xx + 0.5) / k - hx, (yy + 0.5) / k - hy
    lx = px * ct + py * st
    ly = -px * st + py * ct
    inside = (np.abs(lx) <= 32) & (np.abs(ly) <= 14)
    al = np.where(inside, 0.85 * (ly + 14) / 28, 0)[..., None]
    canvas[:] = canvas * (1 - al) + np.array([8, 8, 10]) / 255.0 * al
    # the boot's front lip over the lever's foot
    ex = (xx + 0.5) / k
    ey = (yy + 0.5) / k
    inA = ((ex - hx) / 54) ** 2 + ((ey - (hy + 2)) / 40) ** 2 <= 1
    inB = ((ex - hx) / 31) ** 2 + ((ey - (hy - 3)) / 19) ** 2 <= 1
    rx0, ry0 = int((hx - 70) * k), int((hy + 1) * k)
    rect = (xx >= rx0) & (xx < rx0 + int(140 * k)) & (yy >= ry0) & (yy < ry0 + int(60 * k))
    clip = (inA ^ inB) & rect
    full = canvas.copy()
    full[f:f + bh, e:e + bw] = warped
    canvas[clip] = full[clip]
    # knob shadow and knob
    (ox, oy), (scx, scy) = RIG["shadow"]["offset"], RIG["shadow"]["centre"]
    draw_into(canvas, load(art, "knobshadow", n), (u + ox - scx * s) * k, (v + oy * s - scy * s) * k,
              2 * scx * s * k, 2 * scy * s * k)
    (ax, ay), (kw, kh) = RIG["knob"]["anchor_in_image"], RIG["knob"]["size"]
    draw_into(canvas, load(art, "knob", n), (u - ax * s) * k, (v - ay * s) * k, kw * s * k, kh * s * k)
    # red dot on the printed H
    printed = RIG["printed_h"]
    xsH, top, bot = printed["x"], printed["top"], printed["bottom"]
    sxs, sys_ = stick
    i = min(int(math.floor(sxs + 1)), 1)
    fr = sxs + 1 - i
    DX = xsH[i] + (xsH[i + 1] - xsH[i]) * fr
    if sys_ < 0:
        DY = 714 - (top[i] + (top[i + 1] - top[i]) * fr - 714) * sys_
    else:
        DY = 714 + (bot[i] + (bot[i + 1] - bot[i]) * fr - 714) * sys_
    r = np.hypot(ex - DX, ey - DY)
    ring = np.clip(1 - np.abs(r - 7.5) * k / (1.0 * k), 0, 1)
    fill = np.clip((7.5 - r) * k + 0.5, 0, 1)[..., None]
    canvas[:] = canvas * (1 - fill) + np.array([0xd4, 0x2a, 0x1e]) / 255.0 * fill
    ra = (ring * 0.75)[..., None]
    canvas[:] = canvas * (1 - ra) + np.array([40, 10, 8]) / 255.0 * ra
    # heater tab and keys
    draw_into(canvas, load(art, "tab", n), (blend * 531 / 100 + 232 - 40) * k, 128 * k, 70 * k, 122 * k)
    draw_into(canvas, load(art, "keyup" if send else "keydown", n), 888 * k, 116 * k, 122 * k, 154 * k)
    draw_into(canvas, load(art, "keydown" if send else "keyup", n), 1060 * k, 116 * k, 122 * k, 154 * k)
    draw_into(canvas, load(art, "logo", n), 670 * n, 430 * n, 44 * n, 44 * n)
    return Image.fromarray(np.clip(canvas * 255 + 0.5, 0, 255).astype(np.uint8), "RGB")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=2)
    ap.add_argument("--gear", default="N")
    ap.add_argument("--blend", type=float, default=50)
    ap.add_argument("--send", action="store_true")
    ap.add_argument("--art", default=os.path.join(here, "..", "..", "art"))
    ap.add_argument("--out", default="/tmp/corvane-face.png")
    a = ap.parse_args()
    render(a.art, a.scale, a.gear.upper(), a.blend, a.send).save(a.out)
    print(a.out)


if __name__ == "__main__":
    main()
