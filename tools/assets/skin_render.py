"""Drawing helpers of the skin generator: float images in numpy (blur, bump lighting, compositing),
text in the shipped typefaces through PIL, and shapes through cairo. One light for every picture:
from the upper left, a little in front of the panel."""
import math
import os

import cairo
import numpy as np
from PIL import Image, ImageDraw, ImageFont

from palette import rgb

# Towards the light: up and to the left of the panel, in image coordinates (x right, y down, z out).
LIGHT = np.array([-0.42, -0.58, 0.70], dtype=np.float32)
LIGHT /= np.linalg.norm(LIGHT)
LIGHT_AZIMUTH = math.atan2(LIGHT[1], LIGHT[0])  # screen angle the light comes from
# Where cast shadows fall, in pixels per pixel of height above the panel.
SHADOW_DIRECTION = (-LIGHT[0] / LIGHT[2], -LIGHT[1] / LIGHT[2])

FONTS = None


def set_fonts(folder):
    global FONTS
    FONTS = folder


def font(name, size):
    return ImageFont.truetype(os.path.join(FONTS, name), int(round(size)))


# Float images -------------------------------------------------------------------------------

def colour(hex_colour):
    return np.array(rgb(hex_colour), dtype=np.float32)


def _box(a, radius, axis):
    if radius < 1:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (radius + 1, radius)
    padded = np.pad(a, pad, mode='edge')
    c = np.cumsum(padded, axis=axis, dtype=np.float64)
    n = a.shape[axis]
    upper = np.take(c, np.arange(2 * radius + 1, 2 * radius + 1 + n), axis=axis)
    lower = np.take(c, np.arange(0, n), axis=axis)
    return ((upper - lower) / (2 * radius + 1)).astype(np.float32)


def blur(a, sigma_x, sigma_y=None):
    """Approximately Gaussian: three box passes along each axis."""
    sigma_y = sigma_x if sigma_y is None else sigma_y
    out = a.astype(np.float32)
    for sigma, axis in ((sigma_x, 1), (sigma_y, 0)):
        if sigma <= 0:
            continue
        r = max(1, int(round((math.sqrt(4 * sigma * sigma + 1) - 1) / 2)))
        for _ in range(3):
            out = _box(out, r, axis)
    return out


def normals(height, strength=1.0):
    """Surface normals of a height field (height in pixels times strength)."""
    gy, gx = np.gradient(height.astype(np.float32) * strength)
    n = np.stack([-gx, -gy, np.ones_like(gx)], axis=-1)
    return n / np.linalg.norm(n, axis=-1, keepdims=True)


def lambert(n):
    return np.clip(n @ LIGHT, 0, 1)


def specular(n, power):
    half = LIGHT + np.array([0, 0, 1], dtype=np.float32)
    half /= np.linalg.norm(half)
    return np.clip(n @ half, 0, 1) ** power


def over(dst_rgb, dst_a, src_rgb, src_a):
    """Straight-alpha 'over' of float layers; src_a may be a scalar or an HxW array."""
    src_a = np.asarray(src_a, dtype=np.float32)
    if src_a.ndim == 2:
        sa = src_a[..., None]
    else:
        sa = src_a
    out_a = sa + dst_a[..., None] * (1 - sa)
    out_rgb = (src_rgb * sa + dst_rgb * dst_a[..., None] * (1 - sa)) / np.maximum(out_a, 1e-6)
    return out_rgb, out_a[..., 0]


def paint(dst_rgb, src_rgb, src_a):
    """Paints src over an opaque dst."""
    sa = np.asarray(src_a, dtype=np.float32)
    if sa.ndim == 2:
        sa = sa[..., None]
    return dst_rgb * (1 - sa) + src_rgb * sa


def to_image(rgb_, alpha=None):
    rgb8 = np.clip(np.round(rgb_ * 255), 0, 255).astype(np.uint8)
    if alpha is None:
        return Image.fromarray(rgb8, 'RGB')
    a8 = np.clip(np.round(alpha * 255), 0, 255).astype(np.uint8)
    return Image.fromarray(np.dstack([rgb8, a8]), 'RGBA')


def from_image(image):
    a = np.asarray(image.convert('RGBA'), dtype=np.float32) / 255.0
    return a[..., :3], a[..., 3]


def downsample(rgb_, alpha, factor):
    """Averages factor x factor blocks, weighting colour by alpha (supersampling)."""
    h, w = alpha.shape
    h2, w2 = h // factor, w // factor
    a = alpha[:h2 * factor, :w2 * factor].reshape(h2, factor, w2, factor)
    c = rgb_[:h2 * factor, :w2 * factor].reshape(h2, factor, w2, factor, 3)
    a_mean = a.mean(axis=(1, 3))
    c_mean = (c * a[..., None]).mean(axis=(1, 3)) / np.maximum(a_mean, 1e-6)[..., None]
    return c_mean, a_mean


# Shapes through cairo -----------------------------------------------------------------------

def shape_mask(width, height, draw):
    """An anti-aliased coverage mask (HxW float 0..1) of what draw(ctx) fills."""
    surface = cairo.ImageSurface(cairo.FORMAT_A8, width, height)
    ctx = cairo.Context(surface)
    ctx.set_source_rgba(0, 0, 0, 1)
    draw(ctx)
    surface.flush()
    stride = surface.get_stride()
    data = np.ndarray((height, stride), np.uint8, surface.get_data())[:, :width]
    return data.astype(np.float32) / 255.0


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def rect_mask(width, height, box, radius):
    x0, y0, x1, y1 = box

    def draw(ctx):
        rounded_rect(ctx, x0, y0, x1 - x0, y1 - y0, radius)
        ctx.fill()
    return shape_mask(width, height, draw)


def disc_mask(width, height, cx, cy, r):
    def draw(ctx):
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.fill()
    return shape_mask(width, height, draw)


# Text ---------------------------------------------------------------------------------------

def text_mask(width, height, text, font_, centre, tracking=0.0, anchor='centre'):
    """Coverage mask of a line of text, letter-spaced by tracking (a fraction of the size)."""
    image = Image.new('L', (width, height), 0)
    draw = ImageDraw.Draw(image)
    size = font_.size
    advances = [draw.textlength(ch, font=font_) for ch in text]
    total = sum(advances) + tracking * size * (len(text) - 1)
    box = draw.textbbox((0, 0), text, font=font_)
    cx, cy = centre
    if anchor == 'centre':
        x = cx - total / 2
    elif anchor == 'left':
        x = cx
    else:
        x = cx - total
    y = cy - (box[1] + box[3]) / 2
    for ch, advance in zip(text, advances):
        draw.text((x, y), ch, font=font_, fill=255)
        x += advance + tracking * size
    return np.asarray(image, dtype=np.float32) / 255.0


def print_text(rgb_, mask, ink, strength=1.0, emboss=True):
    """Screen-printed lettering: ink over the surface, with a hair of relief from the light."""
    if emboss:
        shadow = np.roll(np.roll(mask, 1, axis=0), 1, axis=1)
        rgb_ = paint(rgb_, np.zeros(3, np.float32), 0.55 * shadow * strength)
    return paint(rgb_, colour(ink) if isinstance(ink, str) else ink, mask * strength)


def glow_from(mask, sigma, gain=1.0):
    return np.clip(blur(mask, sigma) * gain, 0, 1)
