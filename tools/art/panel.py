"""The face plate: the hardware unit seen from the camera, with the heater
slot and scale, the key wells and keys, the gate plate with the rubber boot
and the printed shift pattern, the lettering, screws and the logo seat."""

import math
import numpy as np
from common import (Grid, Mask, Noise, sd_round_rect, sd_ellipse, cover,
                    smoothstep, blur_src, cast_shadow, shade, over, srgb, SIN60)

# geometry in source px
STRIP = (120, 62, 1416, 334, 18)
GATE_PLATE = (438, 570, 1142, 1008, 28)
BOOT_OPEN = (488, 626, 854, 974, 86)      # top edge is the panel edge above the boot
HOLE = (671.0, 669.0)
COLLAR = (671.0, 671.0, 54.0, 40.0)       # outer rim of the boot's mouth
MOUTH = (671.0, 666.0, 31.0, 19.0)        # the opening the lever comes out of
SLOT = (212, 181, 784, 197, 8)
TRACK = (232.0, 763.0)
KEYS = {"insert": (888, 116, 1010, 270), "send": (1060, 116, 1182, 270)}
H_X = (958, 1026, 1094)
H_TOP = (664, 666, 671)
H_BOTTOM = (760, 762, 767)
H_BAR = 714
MARKS = {"1": (958, 640), "3": (1025, 645), "5": (1093, 648),
         "2": (955, 790), "4": (1022, 795), "R": (1097, 797)}
LOGO_C = ((670 + 22) / 0.46875, (430 + 22) / 0.46875)   # 1476.27, 964.27
LOGO_R = 22 / 0.46875

VENTS = [(1196, 1436, 404, 12, 38)]

SCREWS_FACE = [(38, 38), (1498, 38), (38, 986)]
SCREWS_STRIP = [(146, 88), (1390, 88), (146, 308), (1390, 308)]
SCREWS_GATE = [(466, 598), (1114, 598), (466, 980), (1114, 980)]

CREAM = srgb("#ece3d2")
COLD = srgb("#3d7fd9")
MID = srgb("#d9c9a8")
HOT = srgb("#e0442e")


def boot_params(g):
    """Rubber boot: (inside-opening coverage, radial parameter t, hole masks)."""
    sd_open = sd_round_rect(g, *BOOT_OPEN)
    inside = cover(sd_open, g)
    d_edge = np.maximum(-sd_open, 0.0)
    cx, cy, rx, ry = COLLAR
    sd_col = sd_ellipse(g, cx, cy, rx, ry)
    d_hole = np.maximum(sd_col, 0.0)
    t = d_hole / (d_hole + d_edge + 1e-3)
    t = np.clip(blur_src(t, g, 9.0), 0, 1)
    return sd_open, inside, t, sd_col


def boot_weight(g):
    """How strongly each boot pixel follows the stick: 1 at the mouth, 0 at the edge."""
    sd_open, inside, t, sd_col = boot_params(g)
    w = smoothstep(0.0, 0.92, 1.0 - t)
    w = np.where(sd_col < 0, 1.0, w)
    w = w * np.clip(-sd_open / 6.0, 0, 1)
    return np.clip(w, 0, 1).astype(np.float32)


def screw(g, H, alb, spec, cx, cy, r, angle, seed):
    dx = (g.X - cx) / r
    dy = (g.Y - cy) / (r * SIN60)
    rr = dx * dx + dy * dy
    head = cover((np.sqrt(rr) - 1) * r, g)
    dome = np.sqrt(np.clip(1 - rr, 0, 1)) * 3.2 + 1.5
    ca, sa = math.cos(angle), math.sin(angle)
    u = dx * ca + dy * sa
    v = -dx * sa + dy * ca
    slot = np.maximum(cover((np.abs(u) - 0.11) * r, g) * cover((np.abs(v) - 0.62) * r, g),
                      cover((np.abs(v) - 0.11) * r, g) * cover((np.abs(u) - 0.62) * r, g))
    # countersink ring around the head
    ring = cover((np.sqrt(rr) - 1.18) * r, g) * (1 - head)
    H += head * (dome - slot * 2.6) - ring * 1.2
    steel = srgb("#a9a8a4")
    alb[:] = over(alb, steel * (0.55 + 0.45 * (1 - slot))[..., None], head)
    spec[:] = spec * (1 - head) + head * 0.9


def render(g, insert_down=True, send_down=False, with_boot=True):
    """Colour (float RGB, padded grid) of the whole face plate."""
    X, Y = g.X, g.Y
    nz = Noise(7)
    nz2 = Noise(19)
    H = np.zeros_like(X)
    alb = np.empty(X.shape + (3,), np.float32)
    spec = np.full(X.shape, 0.10, np.float32)
    gloss = np.full(X.shape, 18.0, np.float32)

    # --- face plate: warm charcoal powder coat, edges rolled over
    sd_face = sd_round_rect(g, 0, 0, 1536, 1024, 30)
    H += 8 * smoothstep(0, 16, -sd_face)
    mott = nz.fbm(g, 180, 180, 3)
    grain = nz2.grain(g, 1.2)
    base = srgb("#2f2c28") * (1 + 0.05 * mott + 0.06 * grain)[..., None]
    alb[:] = base

    # --- control strip: brushed aluminium plate
    sd_s = sd_round_rect(g, *STRIP)
    m_s = cover(sd_s, g)
    H += 4.5 * smoothstep(0, 4.0, -sd_s)
    brush = nz.fbm(g, 420, 1.4, 5, 0.7) * 0.55 + nz2.fbm(g, 90, 0.8, 3, 0.6) * 0.45
    alu = srgb("#b8b5ae") * (1 + 0.07 * brush + 0.025 * grain)[..., None]
    alb[:] = over(alb, alu, m_s)
    spec = spec * (1 - m_s) + m_s * 0.55
    gloss = gloss * (1 - m_s) + m_s * 40

    # --- gate plate: black anodised, finely brushed
    sd_gp = sd_round_rect(g, *GATE_PLATE)
    m_gp = cover(sd_gp, g)
    H += 5.0 * smoothstep(0, 4.5, -sd_gp)
    gpc = srgb("#1b1a19") * (1 + 0.10 * brush + 0.05 * grain)[..., None]
    alb[:] = over(alb, gpc, m_gp)
    spec = spec * (1 - m_gp) + m_gp * 0.35
    gloss = gloss * (1 - m_gp) + m_gp * 30

    # --- heater slot and scale
    sd_sl = sd_round_rect(g, *SLOT)
    m_sl = cover(sd_sl, g)
    H -= 9.0 * smoothstep(0, 3.0, -sd_sl)
    alb[:] = over(alb, srgb("#0d0c0b"), m_sl)
    # slot surround: a shallow milled channel
    sd_ch = sd_round_rect(g, SLOT[0] - 10, SLOT[1] - 10, SLOT[2] + 10, SLOT[3] + 10, 16)
    H -= 1.2 * smoothstep(0, 2.0, -sd_ch)

    ink = Mask(g)
    c = ink.ctx
    for i in range(11):
        x = TRACK[0] + (TRACK[1] - TRACK[0]) * i / 10
        c.rectangle(x - (1.6 if i % 5 == 0 else 1.1), 252, 3.2 if i % 5 == 0 else 2.2,
                    16 if i % 5 == 0 else 10)
    c.fill()
    ink.text("COLD", TRACK[0], 312, 24, bold=True, align="center", tracking=0.16)
    ink.text("HOT", TRACK[1], 312, 24, bold=True, align="center", tracking=0.16)
    ink.text("HEATER", 497.5, 108, 19, bold=True, align="center", tracking=0.35)
    ink.text("INSERT", 949, 303, 22, bold=True, align="center", tracking=0.16)
    ink.text("SEND", 1121, 303, 22, bold=True, align="center", tracking=0.16)
    m_ink_dark = ink.array()
    dark_ink = srgb("#24211e")
    alb[:] = over(alb, dark_ink, m_ink_dark * 0.92)

    bar = Mask(g)
    bar.ctx.move_to(TRACK[0], 276)
    bar.ctx.line_to(TRACK[1], 276)
    bar.ctx.set_line_width(9)
    bar.ctx.set_line_cap(1)
    bar.ctx.stroke()
    m_bar = bar.array()
    tt = np.clip((X - TRACK[0]) / (TRACK[1] - TRACK[0]), 0, 1)[..., None]
    grad = np.where(tt < 0.5, COLD + (MID - COLD) * (tt * 2), MID + (HOT - MID) * (tt * 2 - 1))
    alb[:] = over(alb, grad * 0.92, m_bar)
    H += 0.3 * m_bar

    # --- key wells and keys
    for name, (x0, y0, x1, y1) in KEYS.items():
        down = insert_down if name == "insert" else send_down
        sd_bz = sd_round_rect(g, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 16)
        m_bz = cover(sd_bz, g)
        H += 2.0 * smoothstep(0, 3, -sd_bz)
        alb[:] = over(alb, srgb("#1e1d1c") * (1 + 0.05 * grain)[..., None], m_bz)
        spec = spec * (1 - m_bz) + m_bz * 0.3
        sd_w = sd_round_rect(g, x0 + 8, y0 + 8, x1 - 8, y1 - 8, 11)
        m_w = cover(sd_w, g)
        H -= 20.0 * smoothstep(0, 3.5, -sd_w)
        alb[:] = over(alb, srgb("#0b0a0a"), m_w)
        cap = (x0 + 16, y0 + 15, x1 - 16, y1 - 15, 9)
        sd_c = sd_round_rect(g, *cap)
        m_c = cover(sd_c, g)
        top = 9.0 if not down else -9.0
        prof = smoothstep(0, 5.0, -sd_c)
        cxk = (x0 + x1) / 2
        dish = ((X - cxk) / 45) ** 2 * 1.8
        H = H * (1 - m_c) + m_c * (-20 + (top + 20) * prof - dish * prof)
        ivory = srgb("#e4dccb") * (1 + 0.02 * grain)[..., None]
        alb[:] = over(alb, ivory * (0.86 if down else 1.0), m_c)
        spec = spec * (1 - m_c) + m_c * 0.35
        gloss = gloss * (1 - m_c) + m_c * 22
        # lamp window on the cap
        lw = (cxk - 24, y0 + 27, cxk + 24, y0 + 41, 6)
        sd_l = sd_round_rect(g, *lw)
        m_l = cover(sd_l, g)
        H -= m_l * 1.0
        if down:
            lit = srgb("#ffb347")
            glow_c = np.exp(-np.maximum(sd_l, 0) / 9.0)
            core = smoothstep(2.0, -4.0, sd_l)
            alb[:] = over(alb, lit * 1.1 + srgb("#fff2c0") * 0.5 * core[..., None], m_l)
            alb[:] = alb + (srgb("#ff8a2a") * 0.35)[None, None, :] * (glow_c * (1 - m_l) * m_c)[..., None]
        else:
            alb[:] = over(alb, srgb("#4a2a1a"), m_l)
        spec = spec * (1 - m_l) + m_l * 0.8
        gloss = gloss * (1 - m_l) + m_l * 60

    # --- boot opening in the gate plate, with its trim ring
    sd_open = sd_round_rect(g, *BOOT_OPEN)
    ring = cover(sd_open - 12, g) * (1 - cover(sd_open, g))
    ringp = np.clip(1 - np.abs(sd_open - 6) / 6.0, 0, 1)
    H += 2.5 * ringp * ringp
    alb[:] = over(alb, srgb("#2b2a29") * (1 + 0.08 * brush)[..., None], ring)
    spec = spec * (1 - ring) + ring * 0.6

    if with_boot:
        paint_boot(g, H, alb, spec, gloss, nz, nz2)

    # --- printed shift pattern on the gate plate
    hp = Mask(g)
    c = hp.ctx
    c.set_line_width(7)
    c.set_line_cap(1)
    for i in range(3):
        c.move_to(H_X[i], H_TOP[i])
        c.line_to(H_X[i], H_BOTTOM[i])
    c.stroke()
    c.move_to(H_X[0], H_BAR)
    c.line_to(H_X[2], H_BAR + 2.5)
    c.stroke()
    for ch, (mx, my) in MARKS.items():
        hp.text(ch, mx, my + 12.5, 36, bold=True, align="center")
    hp.text("GEAR", 1026, 852, 18, bold=True, align="center", tracking=0.4)
    hp.text("N = BYPASS", 1026, 880, 14, bold=False, align="center", tracking=0.25)
    m_hp = hp.array()
    alb[:] = over(alb, CREAM * 0.93, m_hp * 0.95)
    H += 0.25 * m_hp
    spec = spec * (1 - m_hp) + m_hp * 0.2

    # --- product name and maker
    nm = Mask(g)
    nm.text("Corvane", 92, 520, 92, family="URW Gothic", bold=True, tracking=-0.01)
    nm.text("STEREO VOCAL DELAY", 96, 566, 20, bold=True, tracking=0.36)
    nm.text("MIRROWEN AUDIO", 96, 974, 22, bold=True, tracking=0.34)
    m_nm = nm.array()
    alb[:] = over(alb, CREAM, m_nm * 0.96)
    H += 0.3 * m_nm
    spec = spec * (1 - m_nm) + m_nm * 0.15
    acc = Mask(g)
    acc.ctx.rectangle(96, 540, 78, 5)
    acc.ctx.fill()
    m_acc = acc.array()
    alb[:] = over(alb, srgb("#ff7a3d") * 0.95, m_acc)

    # --- ventilation slots pressed into the face plate
    vent = np.zeros_like(X)
    for (vx0, vx1, vy0, rows, pitch) in VENTS:
        for i in range(rows):
            y = vy0 + i * pitch
            vent = np.maximum(vent, smoothstep(0, 3.0, -sd_round_rect(g, vx0, y, vx1, y + 13, 6.5)))
    H -= 14.0 * vent
    alb[:] = over(alb, srgb("#070606"), np.clip(vent * 1.4, 0, 1))
    # a pressed lip around each slot
    lip = np.clip(blur_src(vent, g, 3.0) - vent, 0, 1)
    H += 4.0 * lip

    # --- logo seat
    dx = (X - LOGO_C[0]) / (LOGO_R + 6)
    dy = (Y - LOGO_C[1]) / (LOGO_R + 6)
    rr = np.sqrt(dx * dx + dy * dy)
    seat = cover((rr - 1) * (LOGO_R + 6), g)
    H -= 3.0 * smoothstep(1.0, 0.93, rr)
    alb[:] = over(alb, srgb("#141312"), seat)

    # --- screws
    rng = np.random.default_rng(3)
    for (sx_, sy_) in SCREWS_FACE + SCREWS_STRIP + SCREWS_GATE:
        screw(g, H, alb, spec, sx_, sy_, 12.5, rng.uniform(0, math.pi), 0)

    # --- light it
    sh = cast_shadow(H, g, reach_src=44, steps=16, slope=0.75, soft_src=2.5)
    cav = np.clip((blur_src(H, g, 7.0) - H) / 10.0, 0, 1)
    ao = 1 - 0.55 * cav
    rgb = shade(g, H, alb, spec=spec, gloss=gloss, ao=ao, shadow=sh, env=1.0)

    # large soft light falloff: the lamp is above the top-left corner
    fall = 1.10 - 0.30 * np.hypot((X - 420) / 1536, (Y - 60) / 1024) ** 1.3
    rgb = rgb * fall[..., None]
    rgb = np.clip(rgb, 0, None)
    rgb = rgb / (1 + 0.12 * rgb)                 # soft shoulder for the highlights
    rgb = np.clip(rgb * 1.1, 0, 1)
    rgb = rgb * rgb * (3 - 2 * rgb) * 0.35 + rgb * 0.65   # a touch of contrast
    # dust: a few pale specks, most visible on the dark surfaces
    speck = np.clip((nz.sample(X / 3.1 + 400.5, Y / 3.1 + 17.25) - 0.86) / 0.1, 0, 1)
    speck = speck * (0.5 + 0.5 * np.clip(nz2.fbm(g, 300, 300, 2) + 0.3, 0, 1))
    rgb = rgb + (0.10 * speck * (1 - np.clip(rgb.mean(2) * 2, 0, 1)))[..., None]
    # a little sensor noise
    rgb = rgb + (0.008 * nz2.grain(g, 0.5))[..., None]
    return rgb


def paint_boot(g, H, alb, spec, gloss, nz, nz2):
    sd_open, inside, t, sd_col = boot_params(g)
    X, Y = g.X, g.Y
    folds = 6.0
    tf = t ** 0.85
    # dome rising to the mouth, with bellows folds
    dome = 70.0 * (1 - tf) ** 1.4 - 10.0
    ph = 2 * math.pi * folds * tf
    amp = 7.0 * (1 - 0.45 * tf) * smoothstep(0.0, 0.06, tf)
    wob = nz.fbm(g, 60, 60, 3) * 0.6
    Hb = dome + amp * np.sin(ph + wob)
    Hb += 0.35 * nz2.fbm(g, 22, 22, 2)
    # rim of the mouth: a rolled lip
    cx, cy, rx, ry = COLLAR
    e = np.sqrt(((X - cx) / rx) ** 2 + ((Y - cy) / ry) ** 2)
    mx, my, mrx, mry = MOUTH
    em = np.sqrt(((X - mx) / mrx) ** 2 + ((Y - my) / mry) ** 2)
    lip = np.clip(1 - ((e - 0.80) / 0.32) ** 2, 0, 1)
    Hc = 64 + 9 * np.sqrt(lip)
    in_col = cover(sd_col, g)
    Hb = Hb * (1 - in_col) + in_col * Hc
    # the mouth: dark, falling away inside
    m_mouth = cover((em - 1) * mry, g)
    Hb = Hb * (1 - m_mouth) + m_mouth * (60 - 30 * np.clip(1 - em, 0, 1))
    H[:] = H * (1 - inside) + inside * Hb
    rubber = srgb("#1c1b1a") * (1 + 0.04 * nz2.grain(g, 1.0) + 0.05 * nz.fbm(g, 40, 40, 2))[..., None]
    alb[:] = over(alb, rubber, inside)
    spec[:] = spec * (1 - inside) + inside * 0.16
    gloss[:] = gloss * (1 - inside) + inside * 9
    deep = srgb("#050404") * 1.0
    alb[:] = over(alb, deep, m_mouth * inside)
    spec[:] = spec * (1 - m_mouth) + m_mouth * 0.02
