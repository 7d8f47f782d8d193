"""The moving parts drawn over the face plate: knob, its shadow, the lever,
the heater tab and the maker's logo badge. Each returns RGBA (float 0..1)."""

import math
import numpy as np
import cairo
from common import (Grid, Mask, Noise, sd_round_rect, cover, smoothstep, blur_src,
                    shift, shade, over, srgb, LIGHT, HALF, SIN60)

from rig import RIG

KNOB_ANCHOR = tuple(RIG["knob"]["anchor_in_image"])
KNOB_SIZE = tuple(RIG["knob"]["size"])
KNOB_R = 111.0


def _rgba(rgb, a):
    return np.concatenate([np.clip(rgb, 0, 1), np.clip(a, 0, 1)[..., None]], axis=2)


def knob(w, h):
    g = Grid(0, 0, w / KNOB_SIZE[0], h / KNOB_SIZE[1], w, h)
    cx, cy = KNOB_ANCHOR
    dx = (g.X - cx) / KNOB_R
    dy = (g.Y - cy) / KNOB_R
    r2 = dx * dx + dy * dy
    rr = np.sqrt(r2)
    a = cover((rr - 1) * KNOB_R, g)
    nz = np.sqrt(np.clip(1 - r2, 0, 1))
    nx, ny = dx, dy
    # engraved shift pattern around the top of the ball, facing the camera obliquely
    pole = (cx, cy - 0.46 * KNOB_R)
    pm = Mask(g)
    c = pm.ctx
    c.save()
    c.translate(*pole)
    c.scale(1.0, 0.80)
    c.set_line_width(4.2)
    c.set_line_cap(1)
    for x in (-24, 0, 24):
        c.move_to(x, -19)
        c.line_to(x, 19)
    c.move_to(-24, 0)
    c.line_to(24, 0)
    c.stroke()
    c.restore()
    eng = pm.array()
    # ball normals, slightly flattened by the engraving
    ndl = np.clip(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0, 1)
    ndh = np.clip(nx * HALF[0] + ny * HALF[1] + nz * HALF[2], 0, 1)
    base = srgb("#0d0c0c")
    noise = Noise(41)
    grain = noise.grain(g, 1.0)
    col = base * (0.55 + 0.9 * ndl)[..., None] * (1 + 0.05 * grain)[..., None]
    # reflection of a soft box above-left, and the room
    rx = 2 * nz * nx
    ry = 2 * nz * ny
    rz = 2 * nz * nz - 1
    box = smoothstep(0.30, 0.18, np.abs(rx - 2 * LIGHT[2] * LIGHT[0] * 0.9)) * \
        smoothstep(0.24, 0.12, np.abs(ry - 2 * LIGHT[2] * LIGHT[1] * 0.9))
    box = box * (rz > -0.2)
    fres = 0.04 + 0.96 * (1 - nz) ** 5
    sky = np.clip(-ry * 0.5 + 0.5, 0, 1) ** 2
    refl = 0.22 * box + 0.9 * ndh ** 120 + 0.10 * ndh ** 10 + fres * 0.35 * sky
    # warm bounce from the panel at the bottom
    bounce = np.clip(ny, 0, 1) ** 2 * 0.05
    col = col + refl[..., None] * (1 - 0.7 * eng)[..., None] + bounce[..., None] * srgb("#b89070")
    # engraving filled with cream paint
    paint = srgb("#d9d0bf") * (0.45 + 0.6 * ndl)[..., None] + (0.25 * ndh ** 30)[..., None]
    col = over(col, paint, eng * 0.92)
    # a faint contact darkening at the rim
    col = col * (1 - 0.35 * smoothstep(0.9, 1.0, rr))[..., None]
    return _rgba(col, a)


def knob_shadow(w, h):
    g = Grid(0, 0, w / 260.0, h / 200.0, w, h)
    e = np.sqrt(((g.X - 130) / 88) ** 2 + ((g.Y - 100) / 60) ** 2)
    core = cover((e - 1) * 60, g)
    s = blur_src(core, g, 15.0)
    s = s * smoothstep(1.0, 0.0, np.maximum(np.abs(g.X - 130) / 130, np.abs(g.Y - 100) / 100) ** 6)
    a = 0.62 * s
    rgb = np.zeros(g.X.shape + (3,), np.float32) + srgb("#060504")
    return _rgba(rgb, a)


def lever(w, h):
    g = Grid(0, 0, w / 68.0, h / 76.0, w, h)
    x = (g.X - 34.0) / 30.0
    a = cover((np.abs(g.X - 34.0) - 30.0), g)
    nxx = np.clip(x, -1, 1)
    nzz = np.sqrt(np.clip(1 - nxx * nxx, 0, 1))
    env = (0.10
           + 0.95 * np.exp(-((nxx + 0.42) / 0.13) ** 2)
           + 0.45 * np.exp(-((nxx + 0.05) / 0.35) ** 2)
           + 0.50 * np.exp(-((nxx - 0.62) / 0.07) ** 2)
           - 0.08 * np.exp(-((nxx - 0.25) / 0.10) ** 2))
    env = env * (0.35 + 0.65 * nzz ** 0.5)
    chrome = srgb("#dfe3e8")
    col = chrome[None, None, :] * env[..., None]
    col = col + srgb("#3a3026")[None, None, :] * (np.clip(x, 0, 1) ** 3 * 0.5)[..., None]
    return _rgba(col, a)


def tab(w, h):
    """Heater tab: a dark ribbed cap whose pointer stands 40 px from the left edge."""
    pad = 6
    g = Grid(0, 0, w / 70.0, h / 122.0, w, h, pad=pad)
    cap = (18.0, 3.0, 62.0, 107.0, 7.0)
    sd = sd_round_rect(g, *cap)
    m = cover(sd, g)
    prof = smoothstep(0, 6.0, -sd)
    ribs = 0.6 * np.clip(np.sin((g.Y - 3) / 104 * math.pi * 15), 0, 1) * smoothstep(4, 9, -sd)
    dish = 1.5 * np.cos((g.Y - 55) / 52 * math.pi / 2)
    H = prof * (24 + ribs - dish * 0)
    alb = np.zeros(g.X.shape + (3,), np.float32) + srgb("#1b1a19")
    alb = alb * (1 + 0.05 * Noise(5).grain(g, 0.8))[..., None]
    # the pointer line
    pl = Mask(g)
    pl.ctx.rectangle(38.0, 9.0, 4.0, 92.0)
    pl.ctx.fill()
    pm = pl.array()
    alb = over(alb, srgb("#ff7a3d"), pm)
    rgb = shade(g, H, alb, spec=0.35, gloss=25.0, ambient=0.5, env=1.0)
    # drop shadow on the panel, down and to the right
    sh = blur_src(shift(m, 2.5 * g.sx, 7.0 * g.sy), g, 2.5) * 0.7
    a = np.maximum(m, sh * (1 - m))
    rgb = np.where(m[..., None] > 0, rgb * m[..., None] / np.maximum(a, 1e-6)[..., None], 0)
    return _rgba(g.crop(rgb), g.crop(a))


def logo(n):
    """Round enamel badge of the maker, transparent outside the disc, 44 n pixels
    square. n is the pixel density; it need not be whole (application icons)."""
    size = int(round(44 * n))
    g = Grid(0, 0, n, n, size, size)
    cx = cy = 22.0
    r = np.hypot(g.X - cx, g.Y - cy)
    R = 21.6
    disc = cover(r - R, g)
    ring_in = 15.6 if n >= 2 else 17.4
    ringm = cover(r - R, g) * (1 - cover(r - ring_in, g))
    field = cover(r - ring_in + 0.6, g)
    # heights: rolled outer ring, a groove, a slightly domed field
    H = 1.6 * smoothstep(R, R - 2.2, r) + 0.8 * smoothstep(ring_in + 0.2, ring_in - 0.6, r) * 0
    H = np.where(r < ring_in, 1.2 + 0.8 * (1 - (r / ring_in) ** 2), H)
    nz = Noise(77)
    silver = srgb("#c9c6c0") * (1 + 0.06 * nz.fbm(g, 8, 0.35, 3))[..., None]
    enamel = srgb("#17161a") * (1 + 0.05 * nz.grain(g, 0.3))[..., None]
    alb = over(enamel, silver, ringm)
    # emblem: an M standing on a line, mirrored below it
    em = Mask(g)
    em.text("M", cx, cy + 1.0, 16.5, family="URW Gothic", bold=True, align="center")
    top = em.array()
    mirror = Mask(g)
    mc = mirror.ctx
    mc.save()
    mc.translate(0, 2 * (cy + 1.9))
    mc.scale(1, -1)
    mirror.text("M", cx, cy + 1.0, 16.5, family="URW Gothic", bold=True, align="center")
    mc.restore()
    low = mirror.array() * smoothstep(cy + 10.0, cy + 2.0, g.Y)
    line = Mask(g)
    line.ctx.rectangle(cx - 10, cy + 1.6, 20, 0.65)
    line.ctx.fill()
    ln = line.array()
    alb = over(alb, srgb("#ece3d2"), top)
    alb = over(alb, srgb("#ff7a3d") * 0.9, low * 0.75)
    alb = over(alb, srgb("#ff7a3d"), ln)
    H = H + 0.3 * top
    if n >= 2:
        t = Mask(g)
        c = t.ctx
        c.select_font_face("Nimbus Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        c.set_font_size(4.1)
        rad = (R + ring_in) / 2
        for word, centre, sign in (("MIRROWEN", -math.pi / 2, 1), ("AUDIO", math.pi / 2, -1)):
            advs = [c.text_extents(ch).x_advance + 0.55 for ch in word]
            total = sum(advs) - 0.55
            ang = centre - sign * (total / 2) / rad
            for ch, adv in zip(word, advs):
                cw = c.text_extents(ch).x_advance
                mid = ang + sign * (cw / 2) / rad
                c.save()
                c.translate(cx + rad * math.cos(mid), cy + rad * math.sin(mid))
                c.rotate(mid + sign * math.pi / 2)
                c.move_to(-cw / 2, 1.45 if sign > 0 else 1.45)
                c.text_path(ch)
                c.restore()
                ang += sign * adv / rad
        c.fill()
        tx = t.array()
        alb = over(alb, srgb("#26231f"), tx * 0.95)
        H = H - 0.25 * tx
    # shading with design px as the unit
    rgb = shade(g, H, alb, spec=np.where(r < ring_in, 0.6, 0.8).astype(np.float32),
                gloss=np.where(r < ring_in, 50.0, 25.0).astype(np.float32), ambient=0.55, env=1.2,
                metal=0.0)
    rgb = rgb * (1 - 0.25 * smoothstep(R - 0.8, R, r))[..., None]
    return _rgba(rgb, disc)
