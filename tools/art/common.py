"""Shared machinery of the art generator: sampling grids in source pixels,
signed distances, blurs, coordinate noise, cairo masks and lighting.

Everything is a function of source coordinates (the 1536 x 1024 picture), so
any window of the scene can be rendered at any pixel density and the crops of
one picture line up with another."""

import math
import numpy as np
import cairo

SOURCE_W, SOURCE_H = 1536, 1024
SIN60 = math.sin(math.radians(60.0))


class Grid:
    """Pixel centres of an output image expressed in source px.

    sx, sy: output pixels per source pixel. pad: extra pixels rendered on
    every side (so blurs and shadows near the edge see their surroundings);
    crop() removes them again."""

    def __init__(self, x0, y0, sx, sy, w, h, pad=0):
        self.x0, self.y0, self.sx, self.sy = x0, y0, sx, sy
        self.w, self.h, self.pad = w, h, pad
        self.W, self.H = w + 2 * pad, h + 2 * pad
        xs = x0 + (np.arange(self.W) - pad + 0.5) / sx
        ys = y0 + (np.arange(self.H) - pad + 0.5) / sy
        self.X, self.Y = np.meshgrid(xs.astype(np.float32), ys.astype(np.float32))
        self.px = 1.0 / min(sx, sy)          # source px per output pixel
        self.scale = min(sx, sy)

    def crop(self, a):
        p = self.pad
        if p == 0:
            return a
        return a[p:p + self.h, p:p + self.w]

    def zeros(self):
        return np.zeros((self.H, self.W), np.float32)


# ---------------------------------------------------------------- shapes

def sd_round_rect(g, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx = np.abs(g.X - cx) - hx
    qy = np.abs(g.Y - cy) - hy
    out = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    return out + np.minimum(np.maximum(qx, qy), 0) - r


def sd_ellipse(g, cx, cy, rx, ry):
    """Approximate signed distance to an ellipse (exact on the axes)."""
    dx = (g.X - cx) / rx
    dy = (g.Y - cy) / ry
    k = np.sqrt(dx * dx + dy * dy) + 1e-9
    # first-order correction: divide by gradient length
    gl = np.sqrt((dx / rx) ** 2 + (dy / ry) ** 2) / k + 1e-9
    return (k - 1.0) / gl


def cover(sd, g, soft=0.0):
    """Anti-aliased coverage of the inside (sd < 0)."""
    w = g.px + soft
    return np.clip(0.5 - sd / w, 0.0, 1.0).astype(np.float32)


def smoothstep(a, b, x):
    t = np.clip((x - a) / (b - a), 0.0, 1.0)
    return t * t * (3 - 2 * t)


# ---------------------------------------------------------------- blur

def _box1d(a, r, axis):
    if r < 1:
        return a
    n = a.shape[axis]
    pad = [(0, 0), (0, 0)]
    pad[axis] = (r + 1, r)
    b = np.pad(a, pad, mode='edge')
    c = np.cumsum(b, axis=axis, dtype=np.float64)
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * r + 1)).astype(np.float32)


def blur(a, sigma_px):
    """Gaussian-like blur (three box passes) with sigma in output pixels."""
    if sigma_px < 0.35:
        return a
    r = max(1, int(round(math.sqrt(12 * sigma_px * sigma_px / 3 + 1) / 2 - 0.5)))
    r = max(1, int(round(sigma_px * 0.9)))
    out = a
    for _ in range(3):
        out = _box1d(out, r, 1)
        out = _box1d(out, r, 0)
    return out


def blur_src(a, g, sigma_src):
    return blur(a, sigma_src * g.scale)


def shift(a, dx, dy):
    """Shift by whole pixels (content moves by +dx, +dy), edges repeated."""
    dx, dy = int(round(dx)), int(round(dy))
    out = np.empty_like(a)
    H, W = a.shape
    src = a
    if dy > 0:
        src = np.concatenate([np.repeat(src[:1], dy, 0), src[:H - dy]], 0)
    elif dy < 0:
        src = np.concatenate([src[-dy:], np.repeat(src[-1:], -dy, 0)], 0)
    if dx > 0:
        src = np.concatenate([np.repeat(src[:, :1], dx, 1), src[:, :W - dx]], 1)
    elif dx < 0:
        src = np.concatenate([src[:, -dx:], np.repeat(src[:, -1:], -dx, 1)], 1)
    out[:] = src
    return out


# ---------------------------------------------------------------- noise

class Noise:
    """Value noise sampled by source coordinates from a fixed random lattice."""

    def __init__(self, seed, size=256):
        rng = np.random.default_rng(seed)
        self.size = size
        self.lat = rng.random((size, size), dtype=np.float32) * 2 - 1

    def sample(self, u, v):
        n = self.size
        iu = np.floor(u)
        iv = np.floor(v)
        fu = (u - iu).astype(np.float32)
        fv = (v - iv).astype(np.float32)
        fu = fu * fu * (3 - 2 * fu)
        fv = fv * fv * (3 - 2 * fv)
        i0 = iu.astype(np.int64) % n
        j0 = iv.astype(np.int64) % n
        i1 = (i0 + 1) % n
        j1 = (j0 + 1) % n
        L = self.lat
        a = L[j0, i0] + (L[j0, i1] - L[j0, i0]) * fu
        b = L[j1, i0] + (L[j1, i1] - L[j1, i0]) * fu
        return a + (b - a) * fv

    def fbm(self, g, cell_x, cell_y, octaves=4, gain=0.5, offset=(0.0, 0.0)):
        """Octaves finer than about one output pixel are left out."""
        total = np.zeros_like(g.X)
        amp, norm = 1.0, 0.0
        cx, cy = cell_x, cell_y
        for o in range(octaves):
            if min(cx, cy) * g.scale < 0.6:
                break
            total += amp * self.sample((g.X + offset[0] + 37 * o) / cx,
                                       (g.Y + offset[1] + 91 * o) / cy)
            norm += amp
            amp *= gain
            cx /= 2.0
            cy /= 2.0
        return total / norm if norm else total

    def grain(self, g, cell=1.0):
        """Pixel-scale grain whose cell never goes below an output pixel."""
        c = max(cell, g.px * 0.9)
        return self.sample(g.X / c + 11.3, g.Y / c + 5.7)


# ---------------------------------------------------------------- cairo masks

class Mask:
    """A cairo A8 canvas over the grid; draw in source coordinates."""

    def __init__(self, g):
        self.g = g
        self.surf = cairo.ImageSurface(cairo.FORMAT_A8, g.W, g.H)
        self.ctx = cairo.Context(self.surf)
        c = self.ctx
        c.translate(g.pad, g.pad)
        c.scale(g.sx, g.sy)
        c.translate(-g.x0, -g.y0)
        c.set_source_rgba(0, 0, 0, 1)
        fo = cairo.FontOptions()
        fo.set_antialias(cairo.ANTIALIAS_GRAY)
        fo.set_hint_style(cairo.HINT_STYLE_NONE)
        fo.set_hint_metrics(cairo.HINT_METRICS_OFF)
        c.set_font_options(fo)

    def text(self, s, x, y, size, family="Nimbus Sans", bold=False,
             align="left", tracking=0.0, italic=False, squash=1.0):
        """Text with baseline at y; x is the left, centre or right end."""
        c = self.ctx
        c.select_font_face(family,
                           cairo.FONT_SLANT_ITALIC if italic else cairo.FONT_SLANT_NORMAL,
                           cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
        c.set_font_size(size)
        advs = [c.text_extents(ch).x_advance for ch in s]
        width = sum(advs) + tracking * size * (len(s) - 1)
        if align == "center":
            x -= width / 2
        elif align == "right":
            x -= width
        c.save()
        c.translate(x, y)
        c.scale(1.0, squash)
        cx = 0.0
        for ch, a in zip(s, advs):
            c.move_to(cx, 0)
            c.text_path(ch)
            cx += a + tracking * size
        c.fill()
        c.restore()
        return width

    def array(self):
        self.surf.flush()
        stride = self.surf.get_stride()
        buf = np.frombuffer(self.surf.get_data(), np.uint8).reshape(self.g.H, stride)
        return buf[:, :self.g.W].astype(np.float32) / 255.0


# ---------------------------------------------------------------- lighting

LIGHT = np.array([-0.36, -0.62, 0.70], np.float32)
LIGHT /= np.linalg.norm(LIGHT)
HALF = LIGHT + np.array([0, 0, 1], np.float32)
HALF /= np.linalg.norm(HALF)


def normals(H, g):
    """Surface normals of a height field (heights in source px)."""
    gy, gx = np.gradient(H)
    gx = gx * g.sx
    gy = gy * g.sy
    n = np.sqrt(gx * gx + gy * gy + 1.0)
    return -gx / n, -gy / n, 1.0 / n


def cast_shadow(H, g, reach_src=40.0, steps=14, slope=0.9, soft_src=3.0):
    """0..1 darkness of points whose path to the light is blocked.

    slope: rise of the light ray per source px travelled across the panel."""
    d2 = np.array([LIGHT[0], LIGHT[1]])
    d2 /= np.linalg.norm(d2)
    occ = np.zeros_like(H)
    for i in range(1, steps + 1):
        t = reach_src * i / steps
        dxp, dyp = d2[0] * t * g.sx, d2[1] * t * g.sy
        # the occluder sits towards the light: sample H at p + t*d
        sh = shift(H, -dxp, -dyp)
        occ = np.maximum(occ, sh - H - t * slope)
    s = np.clip(occ / 4.0, 0, 1)
    return blur_src(s, g, soft_src)


def shade(g, H, albedo, spec=0.3, gloss=30.0, metal=0.0, ao=None, shadow=None,
          ambient=0.42, env=0.0):
    """Lit colour (float RGB 0..1) of a height field with the given albedo."""
    nx, ny, nz = normals(H, g)
    ndl = np.clip(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0, 1)
    ndh = np.clip(nx * HALF[0] + ny * HALF[1] + nz * HALF[2], 0, 1)
    specular = spec * ndh ** gloss
    light = ambient + (1 - ambient) * ndl / LIGHT[2]
    if shadow is not None:
        light = light * (1 - 0.75 * shadow)
        specular = specular * (1 - shadow)
    if ao is not None:
        light = light * ao
        specular = specular * ao
    if np.ndim(spec) == 0 and spec == 0:
        specular = 0
    sky = 0.5 - 0.5 * ny          # faces tipped towards the top reflect the room
    out = albedo * light[..., None]
    spec_col = (1 - metal) * 1.0 + metal * albedo * 2.2
    if np.ndim(specular) != 0:
        out = out + np.asarray(specular)[..., None] * spec_col
    if env:
        out = out + env * (sky * (1 - 0.8 * (shadow if shadow is not None else 0)))[..., None] * spec_col * 0.25
    return out


def over(base, col, a):
    a = a[..., None] if a.ndim == 2 else a
    return base * (1 - a) + col * a


def to_u8(rgb):
    return np.clip(rgb * 255.0 + 0.5, 0, 255).astype(np.uint8)


def srgb(hexstr):
    h = hexstr.lstrip('#')
    return np.array([int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)], np.float32)
