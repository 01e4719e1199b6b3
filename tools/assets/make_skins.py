#!/usr/bin/python3
"""Draws the two skins of the packed archive, the amplifier panel ("metadata.xml") and the effects
panel ("metadata-fx.xml"), at the design size 2430 x 1733: their backgrounds, the lit-grille layer
that the power switch fades, the knob film strips (61 frames, one per 5 degrees of a 300 degree
turn), the toggle, lamp, LED, label and panel-button frames and the hit masks; then writes both
layouts and the archive's manifest.

    make_skins.py <skin folder> <fonts folder>

Everything is drawn here with numpy, cairo and PIL under one light from the upper left; text uses
the shipped Montserrat faces. Knobs are lit per pixel with the light fixed while the knob turns, so
highlights stay put and the flutes and pointer move, as on a real knob.
"""
import math
import os
import subprocess
import sys

import cairo
import numpy as np
from PIL import Image

import skin_render as sr
from palette import AMBER, AMBER_DEEP, AMBER_HOT, CREAM, CREAM_DIM, PANEL_EDGE, rgb
from skin_render import (blur, colour, disc_mask, downsample, font, glow_from, lambert, normals, paint, print_text,
                         rect_mask, specular, text_mask, to_image)

W, H = 2430, 1733
STRIP_H = int(0.08 * H)          # the editor's control strip covers the bottom of the skin
KNOB_FRAMES = 61
KNOB_SWEEP = 300.0               # degrees from the lowest to the highest value
OUT = None

# The printed scale of each dial: the range of the parameter the editor binds it to ("Amp-Gain",
# "Intensity", "Speed", "Reverb Level", "Reverb Size" all run from 1 to 10, as on the hardware).
# The strip turns evenly from the lowest to the highest value, so the number under the pointer is the
# value the host shows. The layouts carry the scale (scaleStart, scaleEnd) so that a test can hold it
# against the parameters.
DIAL_SCALES = {
    'Volume Knob': (1, 10),
    'Intensity Knob': (1, 10),
    'Speed Knob': (1, 10),
    'Level Knob': (1, 10),
    'Size Knob': (1, 10),
}
WRITTEN = []                     # every file of the archive, in the manifest's order


def save(image, name):
    image.save(os.path.join(OUT, name), optimize=True)
    WRITTEN.append(name)


def hit_mask_image(mask):
    """A hit mask: white where the control takes clicks (alpha above 127), transparent elsewhere."""
    alpha = np.where(mask > 0.5, 255, 0).astype(np.uint8)
    white = np.full(mask.shape + (3,), 255, np.uint8)
    return Image.fromarray(np.dstack([white, alpha]), 'RGBA')


# Panel surfaces ------------------------------------------------------------------------------

def tolex(seed):
    """Dark, warm, pebble-grained covering of the cabinet."""
    rng = np.random.default_rng(seed)
    fine = blur(rng.standard_normal((H, W)).astype(np.float32), 1.3)
    coarse = blur(rng.standard_normal((H, W)).astype(np.float32), 4.0)
    height = fine * 1.0 + coarse * 2.2
    shade = lambert(normals(height, 1.6)) / sr.LIGHT[2]
    base = colour('#191412')
    y, x = np.mgrid[0:H, 0:W].astype(np.float32)
    vignette = 1.0 - 0.28 * (((x - W / 2) / (W / 2)) ** 2 + ((y - H * 0.45) / (H * 0.6)) ** 2)
    rgb_ = base[None, None, :] * (0.55 + 0.45 * shade[..., None]) * vignette[..., None]
    return rgb_ + 0.012 * fine[..., None]


def drop_shadow(rgb_, mask, lift, softness, darkness):
    dx, dy = sr.SHADOW_DIRECTION
    shifted = np.roll(np.roll(mask, int(round(dy * lift)), axis=0), int(round(dx * lift)), axis=1)
    return paint(rgb_, np.zeros(3, np.float32), darkness * blur(shifted, softness))


def bevel(mask, width, depth):
    """Lighting change (-1..1) of a raised (depth > 0) or sunken (depth < 0) edge along a mask."""
    n = normals(blur(mask, width) * depth)
    return (lambert(n) - sr.LIGHT[2]) / (1 - sr.LIGHT[2])


def plate(rgb_, box, radius, seed, base='#2a2421'):
    """A brushed, dark-anodised control plate standing a few millimetres off the cabinet."""
    mask = rect_mask(W, H, box, radius)
    rgb_ = drop_shadow(rgb_, mask, 10, 14, 0.75)
    rng = np.random.default_rng(seed)
    brushed = blur(rng.standard_normal((H, W)).astype(np.float32), 80, 0.6) * 9.0
    brushed += blur(rng.standard_normal((H, W)).astype(np.float32), 6, 0.4) * 0.6
    y = np.linspace(0, 1, H, dtype=np.float32)[:, None]
    metal = colour(base)[None, None, :] * (1.06 - 0.14 * y)[..., None] + 0.018 * brushed[..., None]
    edge = bevel(mask, 3.5, 26.0)
    metal = metal + 0.22 * edge[..., None] * np.array([1.0, 0.95, 0.85], np.float32)
    return paint(rgb_, metal, mask), mask


def sunken_panel(rgb_, box, radius):
    mask = rect_mask(W, H, box, radius)
    inner = rgb_ * 0.72
    edge = bevel(mask, 3.0, -18.0)
    inner = inner + 0.16 * edge[..., None]
    # The upper-left rim shades the recess.
    dx, dy = sr.SHADOW_DIRECTION
    rim = 1 - np.roll(np.roll(mask, int(round(dy * 8)), axis=0), int(round(dx * 8)), axis=1)
    inner = paint(inner, np.zeros(3, np.float32), 0.45 * blur(rim, 6) * mask)
    return paint(rgb_, inner, mask)


def pinstripe(rgb_, box, radius, ink=AMBER_DEEP, width=2.0, strength=0.8):
    x0, y0, x1, y1 = box

    def draw(ctx):
        sr.rounded_rect(ctx, x0, y0, x1 - x0, y1 - y0, radius)
        ctx.set_line_width(width)
        ctx.stroke()
    return paint(rgb_, colour(ink), strength * sr.shape_mask(W, H, draw))


def screw(rgb_, cx, cy, r, slot_angle):
    size = int(r * 4)
    ox, oy = int(cx - size / 2), int(cy - size / 2)
    ss = 4
    y, x = np.mgrid[0:size * ss, 0:size * ss].astype(np.float32) / ss
    dx, dy = x - size / 2, y - size / 2
    d = np.hypot(dx, dy)
    dome = np.sqrt(np.clip(1 - (d / r) ** 2, 0, 1)) * r * 0.45
    a = math.radians(slot_angle)
    across = np.abs(-dx * math.sin(a) + dy * math.cos(a))
    slot = (across < r * 0.14) & (d < r * 0.86)
    dome = np.where(slot, dome - r * 0.25, dome)
    n = normals(dome, 1.0)
    metal = colour('#8d857c')[None, None, :] * (0.25 + 0.85 * lambert(n))[..., None] + 0.6 * specular(n, 30)[..., None]
    metal = np.where(slot[..., None], metal * 0.35, metal)
    alpha = (d < r).astype(np.float32)
    small_rgb, small_a = downsample(metal, alpha, ss)
    region = rgb_[oy:oy + size, ox:ox + size]
    shadow = blur(np.roll(np.roll(small_a, 2, 0), 2, 1), 1.5) * 0.7
    region = paint(region, np.zeros(3, np.float32), shadow)
    rgb_[oy:oy + size, ox:ox + size] = paint(region, small_rgb, small_a)
    return rgb_


def grille_cloth(box, radius):
    """Woven cloth in the grille opening: dark warp and weft with a gold thread in a twill, plus
    the map of the small gaps between threads through which the lit layer shines."""
    x0, y0, x1, y1 = box
    gw, gh = x1 - x0, y1 - y0
    y, x = np.mgrid[0:gh, 0:gw].astype(np.float32)
    pitch = 7.0
    u, v = (x % pitch) / pitch, (y % pitch) / pitch
    i, j = (x // pitch).astype(np.int32), (y // pitch).astype(np.int32)
    vertical = np.sin(np.pi * u) ** 0.35
    horizontal = np.sin(np.pi * v) ** 0.35
    # Plain weave; every sixth weft is a gold thread that floats over the warp as a fine stripe.
    gold = (j % 6) == 0
    on_top = ((i + j) % 2 == 0) & ~gold
    thread = np.where(on_top, vertical * (0.7 + 0.3 * np.sin(np.pi * v)), horizontal * (0.7 + 0.3 * np.sin(np.pi * u)))
    dark, light = colour('#1a1411'), colour('#33291f')
    gold_dark, gold_light = colour('#3a2a17'), colour('#7d6036')
    lo = np.where(gold[..., None], gold_dark, dark)
    hi = np.where(gold[..., None], gold_light, light)
    cloth = lo + (hi - lo) * thread[..., None]
    gaps = np.clip((1 - vertical) * (1 - horizontal) * 4.0, 0, 1) * ~gold
    cloth = cloth * (1 - 0.5 * gaps[..., None])
    # Large-scale unevenness of the stretched cloth.
    rng = np.random.default_rng(11)
    cloth *= (1 + 0.06 * blur(rng.standard_normal((gh, gw)).astype(np.float32), 30) * 6)[..., None]
    mask = sr.rect_mask(gw, gh, (0, 0, gw, gh), radius)
    # The covering overhangs the cloth: shade it along the upper and left edges.
    dx, dy = sr.SHADOW_DIRECTION
    edge_shadow = 1 - np.roll(np.roll(mask, int(dy * 14), 0), int(dx * 14), 1)
    cloth = paint(cloth, np.zeros(3, np.float32), 0.7 * blur(np.maximum(edge_shadow, 1 - mask), 16))
    return cloth, gaps, mask


def piping(rgb_, box, radius, width=7.0):
    """A cream welt cord around the grille opening."""
    x0, y0, x1, y1 = box

    def draw(ctx):
        sr.rounded_rect(ctx, x0, y0, x1 - x0, y1 - y0, radius)
        ctx.set_line_width(width)
        ctx.stroke()
    cord = sr.shape_mask(W, H, draw)
    height = blur(cord, 1.6) * 6
    n = normals(height)
    tone = colour('#c9b38c')[None, None, :] * (0.35 + 0.75 * lambert(n))[..., None] + 0.35 * specular(n, 18)[..., None]
    rgb_ = drop_shadow(rgb_, cord, 4, 3, 0.6)
    return paint(rgb_, tone, cord)


def badge(rgb_, text, centre, size):
    """A cast-metal wordmark: raised letters with a chrome edge on the cloth."""
    f = font('Montserrat_Bold.ttf', size)
    mask = text_mask(W, H, text, f, centre, tracking=0.16)
    rgb_ = drop_shadow(rgb_, mask, 8, 5, 0.85)
    height = blur(mask, 2.2) * 14
    n = normals(height)
    face = colour('#c8bfb2')[None, None, :] * (0.30 + 0.80 * lambert(n))[..., None] + 0.5 * specular(n, 24)[..., None]
    inner = np.clip((blur(mask, 3.0) - 0.82) * 8, 0, 1)
    face = paint(face, colour('#1b1512') * 1.0, inner * 0.0)
    return paint(rgb_, face, mask), mask


def knob_scale(rgb_, cx, cy, radius, dial, size=30, ink=CREAM):
    """Ticks and numbers around a knob over the strip's 300 degree turn: a long tick and its number
    at every whole value of the dial's scale, a short tick halfway between."""
    low, high = DIAL_SCALES[dial]

    def angle(value):
        return math.radians(-90 - KNOB_SWEEP / 2 + KNOB_SWEEP * (value - low) / (high - low))

    def draw_ticks(ctx):
        for k in range(2 * (high - low) + 1):
            a = angle(low + k / 2)
            major = k % 2 == 0
            r0, r1 = radius, radius + (16 if major else 9)
            ctx.set_line_width(4 if major else 2.5)
            ctx.move_to(cx + r0 * math.cos(a), cy + r0 * math.sin(a))
            ctx.line_to(cx + r1 * math.cos(a), cy + r1 * math.sin(a))
            ctx.stroke()
    ticks = sr.shape_mask(W, H, draw_ticks)
    rgb_ = print_text(rgb_, ticks, ink, 0.9)
    f = font('Montserrat_Medium.ttf', size)
    for value in range(low, high + 1):
        a = angle(value)
        r = radius + 16 + size * 0.95
        rgb_ = print_text(rgb_, text_mask(W, H, str(value), f, (cx + r * math.cos(a), cy + r * math.sin(a))), CREAM_DIM)
    return rgb_


def label(rgb_, text, centre, size=34, ink=CREAM, face='Montserrat_Bold.ttf', tracking=0.28):
    return print_text(rgb_, text_mask(W, H, text, font(face, size), centre, tracking=tracking), ink)


# Knob film strips ----------------------------------------------------------------------------

class Knob:
    """A black fluted bakelite knob with a spun champagne cap and an amber pointer, lit per pixel."""

    def __init__(self, size, radius, flutes, ss=3):
        self.size, self.radius, self.flutes, self.ss = size, radius, flutes, ss
        s = size * ss
        y, x = np.mgrid[0:s, 0:s].astype(np.float32) / ss
        self.dx, self.dy = x - size / 2, y - size / 2
        self.r = np.hypot(self.dx, self.dy)
        self.phi = np.arctan2(self.dy, self.dx)
        rng = np.random.default_rng(5)
        rings = rng.standard_normal(int(radius * ss) + 8).astype(np.float32)
        rings = np.convolve(rings, np.ones(3) / 3, mode='same')
        self.spun = rings[np.clip((self.r * ss).astype(np.int32), 0, len(rings) - 1)]
        # The cast shadow is round, so it is the same for every frame.
        body = disc_mask(size, size, size / 2, size / 2, radius)
        lift = radius * 0.16
        dxs, dys = sr.SHADOW_DIRECTION
        far = np.roll(np.roll(body, int(dys * lift), 0), int(dxs * lift), 1)
        self.shadow = np.clip(0.75 * blur(far, radius * 0.09) + 0.55 * blur(body, radius * 0.025), 0, 0.92)

    def frame(self, value):
        R, r, phi = self.radius, self.r, self.phi
        angle = math.radians(-KNOB_SWEEP / 2 + KNOB_SWEEP * value)
        psi = phi - angle
        groove = 0.5 - 0.5 * np.cos(self.flutes * psi)
        edge = R * (1 - 0.03 * groove ** 1.5)
        top_r, cap_r = 0.80 * R, 0.60 * R

        # Normals: radial and tangential tilts in the knob's frame, turned to the screen.
        nr = np.zeros_like(r)
        nt = np.zeros_like(r)
        skirt = (r >= top_r) & (r < edge)
        t = np.clip((r - top_r) / (edge - top_r), 0, 1)
        nr = np.where(skirt, 0.35 + 0.9 * t, nr)
        nt = np.where(skirt, 0.55 * np.sin(self.flutes * psi) * (0.4 + 0.6 * t), nt)
        rim = (r >= top_r - 0.05 * R) & (r < top_r)
        nr = np.where(rim, 0.25 * (r - (top_r - 0.05 * R)) / (0.05 * R), nr)
        face = r < top_r - 0.05 * R
        nr = np.where(face, 0.10 * r / top_r, nr)
        bevel_band = (r >= cap_r - 0.035 * R) & (r < cap_r)
        nr = np.where(bevel_band, 0.9, nr)
        cap = r < cap_r - 0.035 * R
        nr = np.where(cap, 0.03 * r / cap_r, nr)
        cos_p, sin_p = np.cos(phi), np.sin(phi)
        n = np.stack([cos_p * nr - sin_p * nt, sin_p * nr + cos_p * nt, np.ones_like(r)], axis=-1)
        n /= np.linalg.norm(n, axis=-1, keepdims=True)
        diffuse = lambert(n)[..., None]

        bakelite = colour('#17130f')[None, None, :] * (0.35 + 1.1 * diffuse)
        bakelite += 0.55 * specular(n, 60)[..., None] + 0.07 * specular(n, 6)[..., None]

        lobe_d = np.angle(np.exp(1j * (phi - sr.LIGHT_AZIMUTH)))
        lobe = np.exp(-(lobe_d / 0.42) ** 2) + 0.55 * np.exp(-((np.abs(lobe_d) - math.pi) / 0.42) ** 2)
        sheen = np.clip(0.30 + 0.55 * lobe + 0.05 * self.spun, 0, 1.2)[..., None]
        dark, bright = colour('#5e4a2e'), colour('#f4e3bc')
        metal = dark + (bright - dark) * sheen
        metal_bevel = colour('#3d3020') + (colour('#fff1cc') - colour('#3d3020')) * diffuse ** 1.6

        rgb_ = np.where(cap[..., None], metal, np.where(bevel_band[..., None], metal_bevel, bakelite))

        # The pointer: an amber line from the cap's centre to the skirt, painted on.
        px, py = math.sin(angle), -math.cos(angle)
        along = self.dx * px + self.dy * py
        across = np.abs(-self.dx * py + self.dy * px)
        half = 0.028 * R
        pointer = (across < half) & (along > 0.18 * R) & (along < 0.92 * R) | \
                  (np.hypot(along - 0.18 * R, across) < half) & (along <= 0.18 * R)
        ink = colour('#f1b655') * (0.55 + 0.6 * diffuse) + 0.35 * specular(n, 40)[..., None]
        rgb_ = np.where(pointer[..., None], ink, rgb_)
        # A small engraved dot at the end of the pointer on the cap.
        alpha = (r < edge).astype(np.float32)
        small, small_a = downsample(rgb_, alpha, self.ss)
        out_rgb, out_a = sr.over(np.zeros_like(small), self.shadow, small, small_a)
        return to_image(out_rgb, out_a)

    def hit_mask(self):
        return hit_mask_image(disc_mask(self.size, self.size, self.size / 2, self.size / 2, self.radius * 1.02))


def knob_strip(prefix, size, radius, flutes):
    knob = Knob(size, radius, flutes)
    for i in range(KNOB_FRAMES):
        save(knob.frame(i / (KNOB_FRAMES - 1)), f'{prefix}{i}.png')
    save(knob.hit_mask(), f'{prefix}hit.png')


# Toggle, lamp, LED, labels, panel buttons ------------------------------------------------------

TOGGLE_W, TOGGLE_H = 150, 270


def toggle_frames():
    """A chrome bat-lever toggle on a hex nut: frame 0 lever down (off), frame 1 up (on)."""
    ss = 3
    w, h = TOGGLE_W * ss, TOGGLE_H * ss
    cx, cy = w / 2, h / 2
    for index, up in ((0, False), (1, True)):
        y, x = np.mgrid[0:h, 0:w].astype(np.float32)
        dx, dy = x - cx, y - cy
        d = np.hypot(dx, dy)
        # Washer and nut: heights, lit per pixel.
        washer = d < 50 * ss
        hexagon = np.maximum(np.abs(dx) * math.cos(math.pi / 6) + np.abs(dy) * 0.5, np.abs(dy)) < 34 * ss
        height = np.where(washer, 4.0 * ss, 0.0) + np.where(hexagon, 10.0 * ss, 0.0)
        height = blur(height.astype(np.float32), 1.2 * ss)
        bushing = d < 17 * ss
        height = np.where(bushing, height + 6 * ss * np.sqrt(np.clip(1 - (d / (17 * ss)) ** 2, 0, 1)), height)
        n = normals(height)
        chrome = colour('#6d675f')[None, None, :] * (0.25 + 1.0 * lambert(n))[..., None] + 0.7 * specular(n, 26)[..., None]
        alpha = washer.astype(np.float32)
        rgb_ = chrome
        # The lever: a tapered chrome rod to a ball, foreshortened towards the side it points to.
        direction = -1.0 if up else 1.0
        tip = cy + direction * 92 * ss
        t = np.clip((y - cy) / (tip - cy), 0, 1)
        half_width = (9 + 4 * t) * ss
        on_lever = ((y - cy) * direction >= 0) & ((y - cy) * direction <= (tip - cy) * direction) & (np.abs(dx) < half_width)
        ball = np.hypot(dx, y - tip) < 19 * ss
        lever_n = np.stack([dx / np.maximum(half_width, 1), np.full_like(dx, -0.25 * direction),
                            np.sqrt(np.clip(1 - (dx / np.maximum(half_width, 1)) ** 2, 0.05, 1))], axis=-1)
        lever_n /= np.linalg.norm(lever_n, axis=-1, keepdims=True)
        bd = np.hypot(dx, y - tip) / (19 * ss)
        ball_n = np.stack([dx / (19 * ss), (y - tip) / (19 * ss), np.sqrt(np.clip(1 - bd ** 2, 0.02, 1))], axis=-1)
        lever_rgb = colour('#7a736a')[None, None, :] * (0.3 + 0.9 * lambert(lever_n))[..., None] + \
            0.9 * specular(lever_n, 40)[..., None]
        ball_rgb = colour('#7a736a')[None, None, :] * (0.3 + 0.9 * lambert(ball_n))[..., None] + \
            1.0 * specular(ball_n, 60)[..., None]
        lever_mask = (on_lever | ball).astype(np.float32)
        # Its cast shadow on the washer and panel.
        dxs, dys = sr.SHADOW_DIRECTION
        lift = 26 * ss
        shadow = np.roll(np.roll(lever_mask, int(dys * lift * 0.5), 0), int(dxs * lift * 0.5), 1)
        shadow = blur(shadow, 5 * ss) * 0.75
        base_shadow = blur(np.roll(np.roll(washer.astype(np.float32), 5 * ss, 0), 4 * ss, 1), 6 * ss) * 0.7
        rgb_, alpha = sr.over(np.zeros_like(rgb_), base_shadow, rgb_, alpha)
        rgb_, alpha = sr.over(rgb_, alpha, np.zeros_like(rgb_), shadow)
        parts = np.where(ball[..., None], ball_rgb, lever_rgb)
        rgb_, alpha = sr.over(rgb_, alpha, parts, lever_mask)
        small, small_a = downsample(rgb_, alpha, ss)
        save(to_image(small, small_a), f'toggle_{index}.png')
    hit = rect_mask(TOGGLE_W, TOGGLE_H, (8, 8, TOGGLE_W - 8, TOGGLE_H - 8), (TOGGLE_W - 16) / 2)
    save(hit_mask_image(hit), 'toggle_hit.png')


def jewel(size, lit):
    """A faceted jewel pilot lamp in a chrome bezel, dark or lit."""
    ss = 3
    s = size * ss
    y, x = np.mgrid[0:s, 0:s].astype(np.float32)
    c = s / 2
    dx, dy = x - c, y - c
    d = np.hypot(dx, dy) / ss
    phi = np.arctan2(dy, dx)
    bezel_r, jewel_r = size * 0.40, size * 0.30
    ring = (d < bezel_r) & (d >= jewel_r)
    t = (d - jewel_r) / (bezel_r - jewel_r)
    ring_n = np.stack([np.cos(phi) * (1.6 * t - 0.8), np.sin(phi) * (1.6 * t - 0.8), np.ones_like(d)], axis=-1)
    ring_n /= np.linalg.norm(ring_n, axis=-1, keepdims=True)
    chrome = colour('#6d675f')[None, None, :] * (0.25 + 1.0 * lambert(ring_n))[..., None] + 0.8 * specular(ring_n, 30)[..., None]
    facet = np.floor((phi + math.pi) / (2 * math.pi) * 8)
    facet_angle = (facet + 0.5) / 8 * 2 * math.pi - math.pi
    inner = d < jewel_r * 0.45
    tilt = np.where(inner, 0.0, 0.7)
    jn = np.stack([np.cos(facet_angle) * tilt, np.sin(facet_angle) * tilt, np.ones_like(d)], axis=-1)
    jn /= np.linalg.norm(jn, axis=-1, keepdims=True)
    if lit:
        base = colour('#ff5a2a')
        core = np.clip(1 - d / jewel_r, 0, 1) ** 0.7
        glass = base * (0.75 + 0.25 * lambert(jn))[..., None] + colour('#ffd08a') * core[..., None] * 0.9
    else:
        base = colour('#5a140c')
        glass = base * (0.35 + 0.9 * lambert(jn))[..., None]
    glass = glass + 0.8 * specular(jn, 50)[..., None]
    rgb_ = np.where(ring[..., None], chrome, glass)
    alpha = (d < bezel_r).astype(np.float32)
    small, small_a = downsample(rgb_, alpha, ss)
    if lit:
        halo = np.clip(blur(disc_mask(size, size, size / 2, size / 2, jewel_r), size * 0.09) * 1.4, 0, 1)
        small, small_a = sr.over(colour('#ff7a30') * np.ones_like(small), halo * 0.8, small, small_a)
    else:
        shadow = blur(np.roll(np.roll(small_a, 4, 0), 3, 1), 3) * 0.7
        small, small_a = sr.over(np.zeros_like(small), shadow, small, small_a)
    return to_image(small, small_a)


def lamp_frames():
    save(jewel(150, False), 'power_lamp_0.png')
    save(jewel(150, True), 'power_lamp_1.png')


LED_SIZE = 100


def led_frames():
    """LED button: frame 1 the unlit LED in its bezel (always drawn), frame 0 the light laid over it."""
    s = LED_SIZE
    ss = 3
    y, x = np.mgrid[0:s * ss, 0:s * ss].astype(np.float32) / ss
    dx, dy = x - s / 2, y - s / 2
    d = np.hypot(dx, dy)
    bezel_r, dome_r = s * 0.38, s * 0.25
    t = np.clip((d - dome_r) / (bezel_r - dome_r), 0, 1)
    phi = np.arctan2(dy, dx)
    ring_n = np.stack([np.cos(phi) * (1.4 * t - 0.7), np.sin(phi) * (1.4 * t - 0.7), np.ones_like(d)], axis=-1)
    ring_n /= np.linalg.norm(ring_n, axis=-1, keepdims=True)
    chrome = colour('#5e5852')[None, None, :] * (0.25 + 1.0 * lambert(ring_n))[..., None] + 0.7 * specular(ring_n, 30)[..., None]
    dn = np.stack([dx / dome_r, dy / dome_r, np.sqrt(np.clip(1 - (d / dome_r) ** 2, 0.02, 1))], axis=-1)
    dn /= np.linalg.norm(dn, axis=-1, keepdims=True)
    off_dome = colour('#4a2a10') * (0.3 + 0.8 * lambert(dn))[..., None] + 0.7 * specular(dn, 60)[..., None]
    rgb_ = np.where((d < dome_r)[..., None], off_dome, chrome)
    alpha = (d < bezel_r).astype(np.float32)
    small, small_a = downsample(rgb_, alpha, ss)
    shadow = blur(np.roll(np.roll(small_a, 3, 0), 2, 1), 2.5) * 0.7
    small, small_a = sr.over(np.zeros_like(small), shadow, small, small_a)
    off = to_image(small, small_a)

    core = np.clip(1 - d / dome_r, 0, 1)
    lit_dome = colour('#ff9a2e') * (0.8 + 0.2 * lambert(dn))[..., None] + colour('#fff0c0') * (core ** 1.5)[..., None] \
        + 0.6 * specular(dn, 60)[..., None]
    lit_a = (d < dome_r).astype(np.float32)
    lit_small, lit_small_a = downsample(lit_dome, lit_a, ss)
    halo = np.clip(blur(disc_mask(s, s, s / 2, s / 2, dome_r), s * 0.08) * 1.2, 0, 1) * 0.75
    # The halo lies over the bezel, so the bezel takes a warm cast where the light spills.
    lit_rgb, lit_alpha = sr.over(colour('#ff8a2a') * np.ones_like(lit_small), halo, lit_small, lit_small_a)
    save(to_image(lit_rgb, lit_alpha), 'led_0.png')
    save(off, 'led_1.png')


LABEL_W, LABEL_H = 420, 90


def label_frames(prefix, text):
    """Label switch: frame 0 the printed word, frame 1 the same word lit for hovering."""
    f = font('Montserrat_Bold.ttf', 54)
    mask = text_mask(LABEL_W, LABEL_H, text, f, (10, LABEL_H / 2), tracking=0.22, anchor='left')
    zero = np.zeros((LABEL_H, LABEL_W, 3), np.float32)
    shadow = blur(np.roll(np.roll(mask, 2, 0), 2, 1), 1.0) * 0.8
    rgb_, a = sr.over(zero, np.zeros_like(mask), zero, shadow)
    normal_rgb, normal_a = sr.over(rgb_, a, colour(CREAM) * np.ones_like(zero), mask)
    save(to_image(normal_rgb, normal_a), f'{prefix}0.png')
    halo = glow_from(mask, 7, 1.6) * 0.7
    lit_rgb, lit_a = sr.over(zero + colour(AMBER), halo, zero, shadow * 0.5)
    lit_rgb, lit_a = sr.over(lit_rgb, lit_a, colour(AMBER_HOT) * np.ones_like(zero), mask)
    save(to_image(lit_rgb, lit_a), f'{prefix}1.png')


BUTTON_W, BUTTON_H = 290, 140


def panel_button(prefix, text, arrow):
    """A raised panel button that switches panels: frame 0 at rest, frame 1 under the mouse."""
    w, h = BUTTON_W, BUTTON_H
    box = (14, 14, w - 14, h - 18)
    body = rect_mask(w, h, box, 26)
    height = blur(body, 5) * 22
    n = normals(height)
    face = colour('#2f2824')[None, None, :] * (0.55 + 0.7 * lambert(n))[..., None] + 0.12 * specular(n, 20)[..., None]
    f = font('Montserrat_Bold.ttf', 32)
    text_centre = (w / 2 + (18 if arrow == 'left' else -18), box[1] + (box[3] - box[1]) / 2)
    letters = text_mask(w, h, text, f, text_centre, tracking=0.2)
    ax = w - 46 if arrow == 'right' else 46
    sign = 1 if arrow == 'right' else -1
    ay = text_centre[1]

    def chevron(ctx):
        ctx.set_line_width(6)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.move_to(ax - sign * 9, ay - 16)
        ctx.line_to(ax + sign * 7, ay)
        ctx.line_to(ax - sign * 9, ay + 16)
        ctx.stroke()
    marks = np.maximum(letters, sr.shape_mask(w, h, chevron))

    def outline(ctx):
        sr.rounded_rect(ctx, box[0] + 3, box[1] + 3, box[2] - box[0] - 6, box[3] - box[1] - 6, 23)
        ctx.set_line_width(3)
        ctx.stroke()
    ring = sr.shape_mask(w, h, outline)
    zero = np.zeros((h, w, 3), np.float32)
    shadow = blur(np.roll(np.roll(body, 6, 0), 4, 1), 5) * 0.8
    for index, hover in ((0, False), (1, True)):
        rgb_, a = sr.over(zero, np.zeros_like(body), zero, shadow)
        if hover:
            halo = blur(body, 8) * 0.55
            rgb_, a = sr.over(rgb_, a, zero + colour(AMBER), np.clip(halo - body, 0, 1))
        rgb_, a = sr.over(rgb_, a, face, body)
        rgb_, a = sr.over(rgb_, a, zero + colour(AMBER if hover else '#6b4e22'), ring * (1.0 if hover else 0.9))
        ink = AMBER_HOT if hover else CREAM
        if hover:
            rgb_, a = sr.over(rgb_, a, zero + colour(AMBER), glow_from(marks, 4, 1.2) * 0.45 * body)
        rgb_, a = sr.over(rgb_, a, zero + colour(ink), marks)
        save(to_image(rgb_, a), f'{prefix}{index}.png')
    save(hit_mask_image(rect_mask(w, h, box, 26)), f'{prefix}hit.png')


# The amplifier panel -------------------------------------------------------------------------

MAIN = {
    'plate': (100, 110, 2330, 720),
    'grille': (110, 790, 2320, 1562),
    'lamp': (790, 400, 150),
    'power': (960, 400),
    'pedal': (1180, 400),
    'volume': (1510, 400, 400, 144),
    'vibrato': (1840, 400),
    'fx_button': (2135, 400),
}


def main_panel():
    rgb_ = tolex(1)
    rgb_, _ = plate(rgb_, MAIN['plate'], 26, seed=2)
    x0, y0, x1, y1 = MAIN['plate']
    rgb_ = pinstripe(rgb_, (x0 + 22, y0 + 22, x1 - 22, y1 - 22), 14)
    for sx, sy in ((x0 + 48, y0 + 48), (x1 - 48, y0 + 48), (x0 + 48, y1 - 48), (x1 - 48, y1 - 48)):
        rgb_ = screw(rgb_, sx, sy, 12, 35 + (sx * 7 + sy) % 50)

    # Maker and model.
    rgb_ = label(rgb_, 'TONEWICK', (400, 318), size=38, ink=CREAM_DIM, face='Montserrat_Medium.ttf', tracking=0.55)
    model = text_mask(W, H, 'GEMEL', font('Montserrat_Bold.ttf', 124), (400, 412), tracking=0.10)
    rgb_ = paint(rgb_, colour(AMBER), glow_from(model, 10, 1.2) * 0.12)
    rgb_ = print_text(rgb_, model, AMBER)
    rgb_ = label(rgb_, 'GUITAR AMPLIFIER', (400, 505), size=26, ink=CREAM_DIM, face='Montserrat_Medium.ttf', tracking=0.42)

    # The lamp sits in a printed ring; the switches carry ON and OFF.
    lx, ly, _ = MAIN['lamp']
    for name, key in (('POWER', 'power'), ('PEDAL', 'pedal'), ('VIBRATO', 'vibrato')):
        cx, cy = MAIN[key]
        rgb_ = label(rgb_, 'ON', (cx, cy - 160), size=26, ink=CREAM_DIM, tracking=0.2)
        rgb_ = label(rgb_, 'OFF', (cx, cy + 160), size=26, ink=CREAM_DIM, tracking=0.2)
        rgb_ = label(rgb_, name, (cx, 655))
    rgb_ = label(rgb_, 'PILOT', (lx, 655), size=26, ink=CREAM_DIM, tracking=0.3)

    vx, vy, vsize, vradius = MAIN['volume']
    rgb_ = knob_scale(rgb_, vx, vy, vradius + 20, 'Volume Knob', size=30)
    rgb_ = label(rgb_, 'VOLUME', (vx, 655))

    # The grille: cloth behind a cream welt, with the maker's badge.
    gx0, gy0, gx1, gy1 = MAIN['grille']
    cloth, gaps, cloth_mask = grille_cloth(MAIN['grille'], 34)
    region = rgb_[gy0:gy1, gx0:gx1]
    rgb_[gy0:gy1, gx0:gx1] = paint(region, cloth, cloth_mask)
    rgb_ = piping(rgb_, (gx0 - 4, gy0 - 4, gx1 + 4, gy1 + 4), 38)
    badge_centre = (W / 2, gy0 + 175)
    rgb_, badge_mask = badge(rgb_, 'TONEWICK', badge_centre, 96)
    save(to_image(rgb_), 'main_background.png')

    # The lit layer over the grille: warm light from behind the cloth, strongest near the valves at
    # the top, showing through the gaps between threads and lighting the badge from behind.
    gh, gw = gy1 - gy0, gx1 - gx0
    y, x = np.mgrid[0:gh, 0:gw].astype(np.float32)
    light = np.zeros((gh, gw), np.float32)
    for k, px in enumerate((0.22, 0.41, 0.59, 0.78)):
        light += np.exp(-(((x - px * gw) / (0.11 * gw)) ** 2 + ((y - 0.12 * gh) / (0.30 * gh)) ** 2))
    light = np.clip(light / light.max(), 0, 1) ** 1.3 * 0.9 + 0.1 * np.exp(-((y - 0.2 * gh) / (0.6 * gh)) ** 2)
    # Light shines through the gaps and, more faintly, through the threads themselves.
    through = np.clip(0.75 * gaps + 0.3, 0, 1) * light * cloth_mask
    halo = blur(badge_mask[gy0:gy1, gx0:gx1], 12) * 1.6
    halo = np.clip(halo, 0, 1) * (1 - badge_mask[gy0:gy1, gx0:gx1])
    warm = colour('#ff8a2a')[None, None, :] + (colour('#ffd79a') - colour('#ff8a2a'))[None, None, :] * light[..., None] ** 2
    alpha = np.clip(through * 0.95 + halo * 0.8, 0, 1)
    save(to_image(warm * np.ones((gh, gw, 1), np.float32), alpha), 'main_background_led.png')
    return gx0, gy0, gw, gh


# The effects panel ---------------------------------------------------------------------------

FX = {
    'plate': (100, 90, 2330, 1530),
    'vibrato': (170, 290, 1180, 1460),
    'reverb': (1250, 290, 2260, 1460),
    'main_button': (2135, 190),
    'header_y': 420,
    'knob_y': 790,
    'knob': (360, 132),
}


def fx_panel():
    rgb_ = tolex(1)
    rgb_, _ = plate(rgb_, FX['plate'], 26, seed=3)
    x0, y0, x1, y1 = FX['plate']
    rgb_ = pinstripe(rgb_, (x0 + 22, y0 + 22, x1 - 22, y1 - 22), 14)
    for sx, sy in ((x0 + 48, y0 + 48), (x1 - 48, y0 + 48), (x0 + 48, y1 - 48), (x1 - 48, y1 - 48)):
        rgb_ = screw(rgb_, sx, sy, 12, 35 + (sx * 7 + sy) % 50)
    title = text_mask(W, H, 'EFFECTS', font('Montserrat_Bold.ttf', 64), (180, 190), tracking=0.3, anchor='left')
    rgb_ = paint(rgb_, colour(AMBER), glow_from(title, 8, 1.2) * 0.12)
    rgb_ = print_text(rgb_, title, AMBER)
    title_right = np.nonzero(title.max(axis=0) > 0)[0].max()
    subtitle = text_mask(W, H, 'TONEWICK  GEMEL', font('Montserrat_Medium.ttf', 30), (title_right + 70, 194),
                         tracking=0.45, anchor='left')
    rgb_ = print_text(rgb_, subtitle, CREAM_DIM)

    knob_size, knob_radius = FX['knob']
    names = {'vibrato': (('INTENSITY', 'Intensity Knob'), ('SPEED', 'Speed Knob')),
             'reverb': (('LEVEL', 'Level Knob'), ('SIZE', 'Size Knob'))}
    for key in ('vibrato', 'reverb'):
        sx0, sy0, sx1, sy1 = FX[key]
        rgb_ = sunken_panel(rgb_, FX[key], 20)
        for k, (name, dial) in enumerate(names[key]):
            cx = sx0 + (255 if k == 0 else 755)
            rgb_ = knob_scale(rgb_, cx, FX['knob_y'], knob_radius + 20, dial, size=28)
            rgb_ = label(rgb_, name, (cx, 1060))
        # What the effect does, engraved under its knobs.
        rgb_ = waveform(rgb_, key, (sx0 + 120, 1170, sx1 - 120, 1370))
    rx0 = FX['reverb'][0]
    rgb_ = label(rgb_, 'ON', (rx0 + 760, FX['header_y'] - 90), size=26, ink=CREAM_DIM, tracking=0.2)
    rgb_ = label(rgb_, 'OFF', (rx0 + 760, FX['header_y'] + 90), size=26, ink=CREAM_DIM, tracking=0.2)
    save(to_image(rgb_), 'fx_background.png')


def waveform(rgb_, kind, box):
    x0, y0, x1, y1 = box
    mid = (y0 + y1) / 2

    def draw(ctx):
        ctx.set_line_width(4)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        steps = 600
        for k in range(steps + 1):
            t = k / steps
            x = x0 + t * (x1 - x0)
            if kind == 'vibrato':
                # A note whose pitch and level swing slowly.
                y = mid - 0.38 * (y1 - y0) * (0.55 + 0.45 * math.sin(2 * math.pi * 3 * t)) * math.sin(2 * math.pi * 22 * t)
            else:
                # A plucked note and its tail in the room.
                env = math.exp(-5.0 * t) if t > 0.04 else t / 0.04
                y = mid - 0.42 * (y1 - y0) * env * math.sin(2 * math.pi * 40 * t) * (1 if t < 0.12 else
                                                                                         0.6 + 0.4 * math.sin(97 * t) ** 2)
            (ctx.line_to if k else ctx.move_to)(x, y)
        ctx.stroke()
        ctx.set_line_width(2)
        ctx.move_to(x0, mid)
        ctx.line_to(x1, mid)
        ctx.stroke()
    line = sr.shape_mask(W, H, draw)
    return print_text(rgb_, line, AMBER_DEEP, 0.7)


# Layouts and manifest ------------------------------------------------------------------------

def element(tag, name, x, y, w, h, **attributes):
    parts = [f'<{tag} name="{name}" imageType="raster" x="{int(x)}" y="{int(y)}" width="{int(w)}" height="{int(h)}"']
    parts += [f'{k}="{v}"' for k, v in attributes.items()]
    return '  ' + ' '.join(parts) + '/>'


def strip(prefix, frames, hit=None):
    attributes = {'fileNamePrefix': prefix, 'numberOfFrames': frames, 'fileNameSuffix': '.png'}
    if hit:
        attributes['hitboxMask'] = hit
    return attributes


def dial(name, cx, cy, size, prefix):
    """A knob element with its film strip, hit mask and printed scale."""
    low, high = DIAL_SCALES[name]
    return element('KNOB', name, *centred(cx, cy, size, size), **strip(prefix, KNOB_FRAMES, prefix + 'hit.png'),
                   scaleStart=low, scaleEnd=high)


def centred(cx, cy, w, h):
    return cx - w / 2, cy - h / 2, w, h


def write_layout(name, comment, lines):
    text = ['<?xml version="1.0" encoding="UTF-8"?>',
            f'<!-- {comment} Written by tools/assets/make_skins.py. Design size {W} x {H}. -->',
            f'<SKIN width="{W}" height="{H}">'] + lines + ['</SKIN>', '']
    with open(os.path.join(OUT, name), 'w') as f:
        f.write('\n'.join(text))


def main_layout(led_box):
    gx, gy, gw, gh = led_box
    lx, ly, lsize = MAIN['lamp']
    vx, vy, vsize, _ = MAIN['volume']
    toggle = strip('toggle_', 2, 'toggle_hit.png')
    lines = [
        element('IMAGE', 'Background', 0, 0, W, H, file='main_background.png'),
        element('IMAGE', 'BackgroundLedOn', gx, gy, gw, gh, file='main_background_led.png'),
        dial('Volume Knob', vx, vy, vsize, 'volume_knob_'),
        element('SWITCH', 'Power Switch', *centred(*MAIN['power'], TOGGLE_W, TOGGLE_H), **toggle),
        element('SWITCH', 'Pedal Switch', *centred(*MAIN['pedal'], TOGGLE_W, TOGGLE_H), **toggle),
        element('DRAG_SWITCH', 'Vibrato Switch', *centred(*MAIN['vibrato'], TOGGLE_W, TOGGLE_H), **toggle),
        element('HOOVERABLE', 'FX Button', *centred(*MAIN['fx_button'], BUTTON_W, BUTTON_H),
                **strip('fx_button_', 2, 'fx_button_hit.png')),
        element('LAMP', 'Power Lamp', *centred(lx, ly, lsize, lsize), **strip('power_lamp_', 2)),
    ]
    write_layout('metadata.xml', 'The amplifier panel.', lines)


def fx_layout():
    knob_size, _ = FX['knob']
    vx0, rx0, hy = FX['vibrato'][0], FX['reverb'][0], FX['header_y']
    lines = [
        element('IMAGE', 'Background', 0, 0, W, H, file='fx_background.png'),
        element('HOOVERABLE', 'Main Button', *centred(*FX['main_button'], BUTTON_W, BUTTON_H),
                **strip('main_button_', 2, 'main_button_hit.png')),
        element('LEDBTN', 'Vibrato LEDBtn', *centred(vx0 + 100, hy, LED_SIZE, LED_SIZE), **strip('led_', 2)),
        element('LABEL', 'Vibrato Label', vx0 + 165, hy - LABEL_H / 2, LABEL_W, LABEL_H, **strip('vibrato_label_', 2)),
        dial('Intensity Knob', vx0 + 255, FX['knob_y'], knob_size, 'fx_knob_'),
        dial('Speed Knob', vx0 + 755, FX['knob_y'], knob_size, 'fx_knob_'),
        element('LEDBTN', 'Reverb LEDBtn', *centred(rx0 + 100, hy, LED_SIZE, LED_SIZE), **strip('led_', 2)),
        element('LABEL', 'Reverb Label', rx0 + 165, hy - LABEL_H / 2, LABEL_W, LABEL_H, **strip('reverb_label_', 2)),
        element('SWITCH', 'Reverb Switch', *centred(rx0 + 870, hy, TOGGLE_W, TOGGLE_H), **strip('toggle_', 2, 'toggle_hit.png')),
        dial('Level Knob', rx0 + 255, FX['knob_y'], knob_size, 'fx_knob_'),
        dial('Size Knob', rx0 + 755, FX['knob_y'], knob_size, 'fx_knob_'),
    ]
    write_layout('metadata-fx.xml', 'The effects panel.', lines)


def write_manifest():
    header = """# What goes into "assets.pak", the enciphered archive the editor's skins are read from.
# Written by tools/assets/make_skins.py with the skins' layouts and images, all in this folder, and
# read by tools/pack_assets at build time. One asset per line: "path", whose name in the archive
# is the path as written, or "name = path"; paths are relative to this folder.
# Film-strip frames are numbered from 0 (knobs: lowest value first; switches: off, then on;
# panel buttons: at rest, then hovered; LED buttons: the light, then the unlit LED).
"""
    with open(os.path.join(OUT, 'assets.manifest'), 'w') as f:
        f.write(header + '\nmetadata.xml\nmetadata-fx.xml\n')
        f.write(''.join(name + '\n' for name in WRITTEN))


def optimise():
    names = [os.path.join(OUT, n) for n in WRITTEN]
    for k in range(0, len(names), 40):
        subprocess.run(['optipng', '-quiet', '-o2', '-strip', 'all'] + names[k:k + 40], check=True)


def main():
    global OUT
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    OUT = sys.argv[1]
    sr.set_fonts(sys.argv[2])
    os.makedirs(OUT, exist_ok=True)
    quick = '--backgrounds-only' in os.environ.get('SKIN_FLAGS', '')
    for stale in os.listdir(OUT) if not quick else ():
        if stale.endswith('.png'):
            os.remove(os.path.join(OUT, stale))
    led_box = main_panel()
    fx_panel()
    if quick:  # for trying out the panels: keeps the strips already drawn
        main_layout(led_box)
        fx_layout()
        return
    knob_strip('volume_knob_', MAIN['volume'][2], MAIN['volume'][3], 30)
    knob_strip('fx_knob_', FX['knob'][0], FX['knob'][1], 24)
    toggle_frames()
    lamp_frames()
    led_frames()
    label_frames('vibrato_label_', 'VIBRATO')
    label_frames('reverb_label_', 'REVERB')
    panel_button('fx_button_', 'EFFECTS', 'right')
    panel_button('main_button_', 'AMP', 'left')
    main_layout(led_box)
    fx_layout()
    write_manifest()
    if '--no-optimise' not in os.environ.get('SKIN_FLAGS', ''):
        optimise()


if __name__ == '__main__':
    main()
