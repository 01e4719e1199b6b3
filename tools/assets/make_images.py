#!/usr/bin/python3
"""Makes every image of the resource table: the hand-written SVG icons (svg_icons.py), PNG
renderings of those icons at the sizes the widgets use (rsvg-convert), and the bitmaps drawn
here with cairo and PIL (panels, switches, lamps, note names, logos and application icons).

    make_images.py <images folder> <fonts folder>
"""
import math
import os
import subprocess
import sys
import tempfile

import cairo
import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

import svg_icons
from palette import (AMBER, AMBER_DEEP, AMBER_HOT, CREAM, CREAM_DIM, GREEN, METAL, METAL_DARK, METAL_LIGHT, PANEL,
                     PANEL_EDGE, PANEL_LIGHT, RED, RED_HOT, rgb, rgb255)

OUT = FONTS = None


# Helpers -------------------------------------------------------------------------------------

def canvas(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    return surface, cairo.Context(surface)


def to_pil(surface):
    """A cairo ARGB32 surface (premultiplied) as a straight-alpha PIL RGBA image."""
    surface.flush()
    w, h = surface.get_width(), surface.get_height()
    data = np.ndarray((h, surface.get_stride() // 4, 4), np.uint8, surface.get_data())[:, :w]
    bgra = data.astype(np.float64)
    alpha = bgra[..., 3:4]
    rgb_ = np.where(alpha > 0, bgra[..., :3] * 255.0 / np.maximum(alpha, 1), 0)
    rgba = np.concatenate([rgb_[..., 2:3], rgb_[..., 1:2], rgb_[..., 0:1], alpha], axis=2)
    return Image.fromarray(np.clip(np.round(rgba), 0, 255).astype(np.uint8), 'RGBA')


def save(image, name):
    path = os.path.join(OUT, name)
    if name.endswith('.jpg'):
        image.convert('RGB').save(path, quality=90, optimize=True)
    else:
        image.save(path, optimize=True)


def font(name, size):
    return ImageFont.truetype(os.path.join(FONTS, name), size)


def set_colour(ctx, colour, alpha=1.0):
    ctx.set_source_rgba(*rgb(colour), alpha)


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def radial(cx, cy, r, stops):
    gradient = cairo.RadialGradient(cx, cy, 0, cx, cy, r)
    for offset, colour, alpha in stops:
        gradient.add_color_stop_rgba(offset, *rgb(colour), alpha)
    return gradient


def linear(x0, y0, x1, y1, stops):
    gradient = cairo.LinearGradient(x0, y0, x1, y1)
    for offset, colour, alpha in stops:
        gradient.add_color_stop_rgba(offset, *rgb(colour), alpha)
    return gradient


def centred_text(image, text, font_, colour, centre, alpha=255):
    draw = ImageDraw.Draw(image)
    box = draw.textbbox((0, 0), text, font=font_)
    x = centre[0] - (box[0] + box[2]) / 2
    y = centre[1] - (box[1] + box[3]) / 2
    draw.text((x, y), text, font=font_, fill=rgb255(colour) + (alpha,))


def glow(image, radius, colour, strength=1.0):
    """A soft halo of the image's alpha, in the given colour, under the image."""
    alpha = image.getchannel('A').filter(ImageFilter.GaussianBlur(radius))
    alpha = alpha.point(lambda a: min(255, int(a * strength)))
    halo = Image.new('RGBA', image.size, rgb255(colour) + (0,))
    halo.putalpha(alpha)
    return Image.alpha_composite(halo, image)


def brushed_panel(width, height, seed, base=PANEL, grain=5.0):
    """A dark panel with a fine horizontal grain and a soft vignette."""
    rng = np.random.default_rng(seed)
    noise = rng.standard_normal((height, width // 4 + 1)).repeat(4, axis=1)[:, :width]
    noise = np.convolve(noise.ravel(), np.ones(9) / 9, mode='same').reshape(height, width)
    y, x = np.mgrid[0:height, 0:width]
    vignette = 1.0 - 0.35 * (((x - width / 2) / (width / 2)) ** 2 + ((y - height / 2) / (height / 2)) ** 2) / 2
    colour = np.array(rgb255(base), dtype=np.float64)
    lift = 1.0 + 0.7 * vignette
    pixels = colour[None, None, :] * lift[..., None] + grain * noise[..., None]
    return Image.fromarray(np.clip(pixels, 0, 255).astype(np.uint8), 'RGB').convert('RGBA')


def render_svg(text, width, height):
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, 'in.svg'), os.path.join(folder, 'out.png')
        with open(source, 'w') as f:
            f.write(text)
        subprocess.run(['rsvg-convert', '-w', str(width), '-h', str(height), '-o', target, source], check=True)
        return Image.open(target).convert('RGBA').copy()


# Icons shared with the SVG set ---------------------------------------------------------------

SVG_RENDERINGS = {
    # PNG name: (SVG name, width, height)
    'CAB_1.png': ('CAB_1.svg', 88, 82), 'CAB_1_hover.png': ('CAB_1_hover.svg', 88, 82),
    'CAB_2.png': ('CAB_2.svg', 88, 82), 'CAB_2_hover.png': ('CAB_2_hover.svg', 88, 82),
    'CAB_IR.png': ('CAB_IR.svg', 88, 82), 'CAB_IR_hover.png': ('CAB_IR_hover.svg', 88, 82),
    'CAB_IR_menu.png': ('CAB_IR_menu.svg', 88, 82), 'CAB_IR_menu_hover.png': ('CAB_IR_menu_hover.svg', 88, 82),
    'CAB_hover.png': ('CAB_hover.svg', 88, 82), 'CAB_off.png': ('CAB_off.svg', 88, 82),
    'CAB_off_hover.png': ('CAB_off_hover.svg', 88, 82), 'CAB_off_menu.png': ('CAB_off_menu.svg', 88, 82),
    'CAB_off_menu_hover.png': ('CAB_off_menu_hover.svg', 88, 82),
    'SettingsHover.png': ('SettingsHover.svg', 99, 92), 'SettingsOff.png': ('SettingsOff.svg', 99, 92),
    'folder.png': ('folder.svg', 144, 144), 'folder_hover.png': ('folder_hover.svg', 144, 144),
    'info.png': ('info.svg', 144, 144),
    'metronome_active_right.png': ('metronome_active_right.svg', 144, 144),
    'metronome_button_off.png': ('metronome_button_off.svg', 144, 144),
    'metronome_button_on.png': ('metronome_button_on.svg', 144, 144),
    'rec.png': ('rec.svg', 144, 144), 'rec_circle.png': ('rec_circle.svg', 144, 144),
    'rec_hover.png': ('rec_hover.svg', 144, 144),
    'tuner_button_off.png': ('tuner_button_off.svg', 144, 144), 'tuner_button_on.png': ('tuner_button_on.svg', 144, 144),
    'button_hover.png': ('button_hover.svg', 150, 150),
    'note_eight.png': ('note_eight.svg', 150, 150), 'note_quarter.png': ('note_quarter.svg', 150, 150),
    'note_sixteenth.png': ('note_sixteenth.svg', 150, 150), 'note_triplet.png': ('note_triplet.svg', 150, 150),
    'sound_1_button.png': ('sound_1_button.svg', 150, 150), 'sound_2_button.png': ('sound_2_button.svg', 150, 150),
    'sound_3_button.png': ('sound_3_button.svg', 150, 150),
    'speed_trainer_button.png': ('speed_trainer_button.svg', 150, 150),
    'speed_trainer_button_on.png': ('speed_trainer_button_on.svg', 150, 150),
    'volume_button.png': ('volume_button.svg', 150, 150), 'volume_button_on.png': ('volume_button_on.svg', 150, 150),
}


def make_svgs_and_renderings():
    icons = svg_icons.all_svgs()
    for name, text in icons.items():
        with open(os.path.join(OUT, name), 'w') as f:
            f.write(text)
    for png, (source, width, height) in SVG_RENDERINGS.items():
        save(render_svg(icons[source], width, height), png)

    # The tuner's toolbar icon in its three states.
    for name, on, hover in (('TunerIcon.png', False, False), ('TunerIcon_hover.png', False, True),
                            ('TunerIcon_down.png', True, False)):
        image = render_svg(svg_icons.tuning_fork_icon(on, hover), 144, 144)
        if on:  # pressed: the same art a little smaller and lower
            pressed = Image.new('RGBA', image.size, (0, 0, 0, 0))
            pressed.paste(image.resize((136, 136), Image.LANCZOS), (4, 5))
            image = pressed
        save(image, name)


# Bitmaps -------------------------------------------------------------------------------------

def emblem(ctx, cx, cy, r):
    """The product's emblem: an amber ring with a pointer, like a chicken-head knob seen from above."""
    ctx.set_source(radial(cx, cy - r * 0.3, r * 1.2, [(0, '#3a302a', 1), (1, PANEL, 1)]))
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.fill()
    ctx.set_line_width(r * 0.09)
    set_colour(ctx, AMBER)
    ctx.arc(cx, cy, r * 0.92, 0, 2 * math.pi)
    ctx.stroke()
    for k in range(11):
        a = math.radians(-225 + k * 27)
        set_colour(ctx, CREAM if k % 5 == 0 else CREAM_DIM)
        ctx.set_line_width(r * (0.05 if k % 5 == 0 else 0.03))
        ctx.move_to(cx + math.cos(a) * r * 0.62, cy + math.sin(a) * r * 0.62)
        ctx.line_to(cx + math.cos(a) * r * 0.78, cy + math.sin(a) * r * 0.78)
        ctx.stroke()
    ctx.set_source(radial(cx - r * 0.15, cy - r * 0.15, r * 0.5, [(0, METAL_LIGHT, 1), (1, METAL_DARK, 1)]))
    ctx.arc(cx, cy, r * 0.45, 0, 2 * math.pi)
    ctx.fill()
    a = math.radians(-45)
    set_colour(ctx, AMBER_HOT)
    ctx.set_line_width(r * 0.1)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.move_to(cx, cy)
    ctx.line_to(cx + math.cos(a) * r * 0.55, cy + math.sin(a) * r * 0.55)
    ctx.stroke()


def settings_logo():
    surface, ctx = canvas(433, 471)
    emblem(ctx, 216.5, 175, 140)
    image = to_pil(surface)
    centred_text(image, 'TONEWICK', font('Montserrat_Light.ttf', 50), CREAM, (216.5, 373))
    centred_text(image, 'GEMEL', font('Montserrat_Bold.ttf', 44), AMBER, (216.5, 432))
    save(image, 'Settings_Logo.png')


def popup_background():
    image = brushed_panel(1200, 800, seed=3, base=PANEL_LIGHT, grain=3.0)
    surface, ctx = canvas(1200, 800)
    rounded_rect(ctx, 3, 3, 1194, 794, 24)
    set_colour(ctx, PANEL_EDGE)
    ctx.set_line_width(4)
    ctx.stroke()
    frame = to_pil(surface)
    mask = Image.new('L', image.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, 1199, 799), 26, fill=255)
    image.putalpha(mask)
    save(Image.alpha_composite(image, frame), 'popup_background.png')


def fader_handle(name, hover, centre_y=26.0, radius=20.0):
    """A round, brushed-metal fader cap with a grip line; drawn into a 52 x 52 square. The
    metronome's tempo fader draws its track at 35 % of the square's height, so its cap sits there."""
    surface, ctx = canvas(52, 52)
    ctx.set_source(radial(26, centre_y + 3, radius + 6, [(0, '#000000', 0.55), (1, '#000000', 0)]))
    ctx.arc(26, centre_y + 3, radius + 6, 0, 2 * math.pi)
    ctx.fill()
    ctx.arc(26, centre_y, radius, 0, 2 * math.pi)
    ctx.set_source(linear(0, centre_y - radius, 0, centre_y + radius,
                          [(0, METAL_LIGHT, 1), (0.55, METAL, 1), (1, METAL_DARK, 1)]))
    ctx.fill_preserve()
    set_colour(ctx, AMBER_HOT if hover else '#1a1614')
    ctx.set_line_width(2.5 if hover else 1.5)
    ctx.stroke()
    set_colour(ctx, AMBER if hover else PANEL)
    ctx.set_line_width(3)
    ctx.move_to(26, centre_y - radius * 0.7)
    ctx.line_to(26, centre_y + radius * 0.7)
    ctx.stroke()
    save(to_pil(surface), name)


def power_switch(name, level, pressed):
    """A round push button with the power symbol; level 0..1 is how bright its ring glows."""
    surface, ctx = canvas(99, 92)
    cx, cy = 49.5, 46
    ctx.set_source(radial(cx, cy + 3, 44, [(0.7, '#000000', 0.5), (1, '#000000', 0)]))
    ctx.arc(cx, cy + 3, 44, 0, 2 * math.pi)
    ctx.fill()
    ctx.set_source(linear(0, 8, 0, 84, [(0, '#4a423c', 1), (1, '#161210', 1)]))
    ctx.arc(cx, cy, 38, 0, 2 * math.pi)
    ctx.fill()
    if level > 0:
        ctx.set_source(radial(cx, cy, 38, [(0.55, AMBER_HOT, 0), (0.8, AMBER, 0.55 * level), (1, AMBER, 0)]))
        ctx.arc(cx, cy, 38, 0, 2 * math.pi)
        ctx.fill()
    r = 27 - (1.5 if pressed else 0)
    ctx.set_source(linear(0, cy - r, 0, cy + r, [(0, '#3b3430' if pressed else '#5a514a', 1), (1, '#1f1a17', 1)]))
    ctx.arc(cx, cy + (1 if pressed else 0), r, 0, 2 * math.pi)
    ctx.fill()
    colour = AMBER_HOT if level >= 0.99 else (AMBER if level > 0 else CREAM_DIM)
    set_colour(ctx, colour)
    ctx.set_line_width(4)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.arc(cx, cy + 1, 12, math.radians(-55), math.radians(235))
    ctx.stroke()
    ctx.move_to(cx, cy - 15)
    ctx.line_to(cx, cy - 1)
    ctx.stroke()
    image = to_pil(surface)
    save(image, name)


def toggle_switch(name, up):
    """A bat-handle toggle switch on a hexagonal nut and a panel plate, lever up or down."""
    w, h = 166, 234
    surface, ctx = canvas(w, h)
    cx, cy = w / 2, h / 2
    rounded_rect(ctx, 18, 22, 130, 190, 16)
    ctx.set_source(linear(0, 22, 0, 212, [(0, '#2a2421', 1), (1, '#171311', 1)]))
    ctx.fill_preserve()
    set_colour(ctx, PANEL_EDGE)
    ctx.set_line_width(2)
    ctx.stroke()
    ctx.set_source(radial(cx, cy, 36, [(0, METAL_LIGHT, 1), (1, METAL_DARK, 1)]))
    for k in range(6):
        a = math.radians(30 + 60 * k)
        (ctx.move_to if k == 0 else ctx.line_to)(cx + 34 * math.cos(a), cy + 34 * math.sin(a))
    ctx.close_path()
    ctx.fill()
    ctx.set_source(radial(cx, cy, 20, [(0, '#bcb4aa', 1), (1, '#4b4540', 1)]))
    ctx.arc(cx, cy, 19, 0, 2 * math.pi)
    ctx.fill()
    # The lever, foreshortened: its tip is further from the pivot on the side it points to.
    direction = -1 if up else 1
    tip_y = cy + direction * 88
    ctx.set_source(radial(cx, cy + direction * 6, 16, [(0, '#000000', 0.45), (1, '#000000', 0)]))
    ctx.arc(cx, cy + direction * 6, 16, 0, 2 * math.pi)
    ctx.fill()
    ctx.move_to(cx - 7, cy)
    ctx.line_to(cx - 12, tip_y)
    ctx.line_to(cx + 12, tip_y)
    ctx.line_to(cx + 7, cy)
    ctx.close_path()
    ctx.set_source(linear(cx - 12, 0, cx + 12, 0, [(0, '#6f6860', 1), (0.45, METAL_LIGHT, 1), (1, '#57504a', 1)]))
    ctx.fill()
    ctx.arc(cx, tip_y, 13, 0, 2 * math.pi)
    ctx.set_source(radial(cx - 4, tip_y - 4, 14, [(0, '#ffffff', 1), (0.5, METAL_LIGHT, 1), (1, METAL, 1)]))
    ctx.fill()
    image = to_pil(surface)
    small = font('Montserrat_Bold.ttf', 15)
    centred_text(image, 'ON', small, AMBER if up else CREAM_DIM, (cx - 50, 42))
    centred_text(image, 'OFF', small, CREAM if not up else CREAM_DIM, (cx - 50, 192))
    save(image, name)


def red_arrow():
    surface, ctx = canvas(56, 64)
    ctx.move_to(8, 10)
    ctx.line_to(48, 10)
    ctx.line_to(28, 54)
    ctx.close_path()
    ctx.set_source(linear(0, 10, 0, 54, [(0, RED_HOT, 1), (1, '#a51d12', 1)]))
    ctx.fill()
    save(glow(to_pil(surface), 3, RED, 1.2), 'Arrow_red_56x64.png')


def delete_button():
    surface, ctx = canvas(51, 51)
    ctx.arc(25.5, 25.5, 22, 0, 2 * math.pi)
    set_colour(ctx, PANEL_LIGHT)
    ctx.fill_preserve()
    set_colour(ctx, CREAM_DIM)
    ctx.set_line_width(2.5)
    ctx.stroke()
    set_colour(ctx, CREAM)
    ctx.set_line_width(3.5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for dx in (-1, 1):
        ctx.move_to(25.5 - 8 * dx, 17.5)
        ctx.line_to(25.5 + 8 * dx, 33.5)
        ctx.stroke()
    save(to_pil(surface), 'Delete_button_51x51.png')


def chevrons(name, both):
    surface, ctx = canvas(24, 18)
    set_colour(ctx, CREAM)
    ctx.set_line_width(2.2)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    if both:
        ctx.move_to(7, 7.5)
        ctx.line_to(12, 3)
        ctx.line_to(17, 7.5)
        ctx.stroke()
        ctx.move_to(7, 10.5)
        ctx.line_to(12, 15)
        ctx.line_to(17, 10.5)
    else:
        ctx.move_to(5, 6)
        ctx.line_to(12, 13)
        ctx.line_to(19, 6)
    ctx.stroke()
    save(to_pil(surface), name)


def fine_tune(direction, state):
    surface, ctx = canvas(22, 22)
    ctx.arc(11, 11, 10, 0, 2 * math.pi)
    set_colour(ctx, {'normal': PANEL_LIGHT, 'hover': '#3a312b', 'down': AMBER_DEEP}[state])
    ctx.fill_preserve()
    set_colour(ctx, AMBER if state != 'normal' else PANEL_EDGE)
    ctx.set_line_width(1.2)
    ctx.stroke()
    tip, base = (6, 14) if direction == 'up' else (16, 8)
    ctx.move_to(11, tip)
    ctx.line_to(6.5, base)
    ctx.line_to(15.5, base)
    ctx.close_path()
    set_colour(ctx, AMBER_HOT if state == 'hover' else CREAM)
    ctx.fill()
    save(to_pil(surface), f'finetune_{direction}_{state}.png')


LAMP_FRAMES = {
    # lamp offset in steps of 5 cents: (frame width, frame height)
    -10: (100, 77), -9: (107, 72), -8: (110, 71), -7: (110, 68), -6: (108, 66), -5: (108, 65), -4: (108, 63),
    -3: (104, 61), -2: (105, 59), -1: (105, 58), 0: (104, 56), 1: (105, 58), 2: (104, 59), 3: (105, 61),
    4: (105, 63), 5: (108, 65), 6: (108, 66), 7: (105, 68), 8: (109, 71), 9: (109, 72), 10: (100, 77),
}


def lamp_colour(offset):
    if offset == 0:
        return GREEN
    return AMBER if abs(offset) <= 4 else RED


def lamp_strip(offset):
    """Four frames stacked vertically: dark, then brighter and brighter. The lamp is a capsule
    tilted along the arc the lamps stand on."""
    width, height = LAMP_FRAMES[offset]
    angle = math.radians(2.6 * offset)
    length, thickness = 80.0, 34.0
    # Scale the capsule so that it fits its frame with room for the glow.
    bound_w = length * abs(math.cos(angle)) + thickness * abs(math.sin(angle))
    bound_h = length * abs(math.sin(angle)) + thickness * abs(math.cos(angle))
    scale = min((width - 16) / bound_w, (height - 16) / bound_h)
    colour = lamp_colour(offset)
    strip = Image.new('RGBA', (width, 4 * height), (0, 0, 0, 0))
    for frame in range(4):
        brightness = frame / 3.0
        surface, ctx = canvas(width, height)
        ctx.translate(width / 2, height / 2)
        ctx.rotate(angle)
        ctx.scale(scale, scale)
        rounded_rect(ctx, -length / 2, -thickness / 2, length, thickness, thickness / 2)
        ctx.set_source_rgba(0.05, 0.04, 0.035, 1)
        ctx.fill_preserve()
        ctx.set_source_rgba(*rgb(PANEL_EDGE), 1)
        ctx.set_line_width(3)
        ctx.stroke()
        inner = 0.78
        rounded_rect(ctx, -length * inner / 2, -thickness * inner / 2 + 1, length * inner, thickness * inner - 2,
                     thickness * inner / 2 - 1)
        if frame == 0:
            ctx.set_source(linear(0, -thickness / 2, 0, thickness / 2,
                                  [(0, '#2a2421', 1), (1, '#120f0d', 1)]))
        else:
            ctx.set_source(linear(0, -thickness / 2, 0, thickness / 2,
                                  [(0, '#ffffff', 0.35 + 0.4 * brightness), (0.4, colour, 0.55 + 0.45 * brightness),
                                   (1, colour, 0.45 + 0.55 * brightness)]))
        ctx.fill()
        image = to_pil(surface)
        if frame > 0:
            image = glow(image, 3 + 3 * brightness, colour, 0.5 + 0.8 * brightness)
        strip.paste(image, (0, frame * height))
    sign = 'n' if offset < 0 else ''
    save(strip, f'Led_{sign}{abs(offset)}_{width}x{height}px.png')


def mute_button():
    width, height = 198, 77
    strip = Image.new('RGBA', (width, 2 * height), (0, 0, 0, 0))
    for frame, on in ((0, False), (1, True)):
        surface, ctx = canvas(width, height)
        rounded_rect(ctx, 4, 4, width - 8, height - 8, 14)
        ctx.set_source(linear(0, 4, 0, height - 4, [(0, '#3a322d' if not on else '#5a1a14', 1),
                                                     (1, '#1a1614' if not on else '#2c0c09', 1)]))
        ctx.fill_preserve()
        set_colour(ctx, RED_HOT if on else PANEL_EDGE)
        ctx.set_line_width(3)
        ctx.stroke()
        image = to_pil(surface)
        if on:
            image = glow(image, 4, RED, 0.8)
        centred_text(image, 'MUTE', font('Montserrat_Bold.ttf', 30), RED_HOT if on else CREAM_DIM, (width / 2, height / 2))
        strip.paste(image, (0, frame * height))
    save(strip, 'Mute button_198x77px.png')


NOTE_NAMES = {'A': 'A', 'Asharp': 'A#', 'B': 'B', 'C': 'C', 'Csharp': 'C#', 'D': 'D', 'Dsharp': 'D#',
              'E': 'E', 'F': 'F', 'Fsharp': 'F#', 'G': 'G', 'Gsharp': 'G#'}


def note_names():
    letter_font = font('Montserrat_Bold.ttf', 92)
    sharp_font = font('NotoMusic_Regular.ttf', 64)
    for name, text in NOTE_NAMES.items():
        image = Image.new('RGBA', (160, 108), rgb255(CREAM) + (0,))
        draw = ImageDraw.Draw(image)
        letter = text[0]
        box = draw.textbbox((0, 0), letter, font=letter_font)
        letter_w = box[2] - box[0]
        sharp_w = 34 if len(text) > 1 else 0
        x = (160 - letter_w - sharp_w) / 2 - box[0]
        y = 54 - (box[1] + box[3]) / 2
        draw.text((x, y), letter, font=letter_font, fill=rgb255(CREAM) + (255,))
        if sharp_w:
            draw.text((x + box[2] + 4, y + 2), '\u266f', font=sharp_font, fill=rgb255(AMBER) + (255,))
        save(glow(image, 2.5, AMBER, 0.35), f'{name}.png')


# Lamp rectangles of the tuner display as fractions of its area (x, y, width, height).
LAMP_PLACES = [(0.093, 0.614, 0.043, 0.114), (0.129, 0.58, 0.046, 0.107), (0.168, 0.55, 0.047, 0.105),
               (0.207, 0.526, 0.047, 0.101), (0.246, 0.507, 0.046, 0.098), (0.285, 0.489, 0.046, 0.097),
               (0.324, 0.477, 0.046, 0.094), (0.364, 0.468, 0.044, 0.091), (0.403, 0.462, 0.045, 0.088),
               (0.442, 0.459, 0.045, 0.086), (0.481, 0.459, 0.044, 0.083), (0.52, 0.459, 0.045, 0.086),
               (0.559, 0.462, 0.044, 0.088), (0.598, 0.468, 0.045, 0.091), (0.637, 0.477, 0.045, 0.094),
               (0.675, 0.489, 0.046, 0.097), (0.714, 0.507, 0.046, 0.098), (0.753, 0.526, 0.045, 0.101),
               (0.791, 0.55, 0.046, 0.105), (0.83, 0.58, 0.046, 0.107), (0.87, 0.611, 0.043, 0.114)]


def tuner_background(width=2277, height=620):
    """The tuner display: a dark glass window with a faint groove along the arc of lamps."""
    image = brushed_panel(width, height, seed=8, base='#100d0c', grain=2.0)
    surface, ctx = canvas(width, height)
    rounded_rect(ctx, 18, 18, width - 36, height - 36, 40)
    set_colour(ctx, PANEL_EDGE)
    ctx.set_line_width(6)
    ctx.stroke()
    centres = [((x + w / 2) * width, (y + h / 2) * height) for x, y, w, h in LAMP_PLACES]
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    for line_width, alpha in ((110, 0.25), (84, 0.5)):
        ctx.move_to(*centres[0])
        for point in centres[1:]:
            ctx.line_to(*point)
        ctx.set_source_rgba(0, 0, 0, alpha)
        ctx.set_line_width(line_width)
        ctx.stroke()
    ctx.set_source(linear(0, 18, 0, height * 0.45, [(0, '#ffffff', 0.06), (1, '#ffffff', 0)]))
    rounded_rect(ctx, 24, 24, width - 48, height * 0.38, 34)
    ctx.fill()
    image = Image.alpha_composite(image, to_pil(surface))
    label = font('Montserrat_Medium.ttf', 34)
    # Above the ends of the arc: the mute button and the reference pitch sit below them.
    for index, text in ((0, '-50'), (20, '+50')):
        x, y = centres[index]
        centred_text(image, text, label, CREAM_DIM, (x, y - 95), 170)
    save(image, 'tuner_bg.png')
    save(image, 'tuner_bg.jpg')


def app_icon(size):
    """The application icon: the emblem on a rounded dark tile."""
    surface, ctx = canvas(size, size)
    s = size / 1024.0
    rounded_rect(ctx, 40 * s, 40 * s, 944 * s, 944 * s, 190 * s)
    ctx.set_source(linear(0, 40 * s, 0, 984 * s, [(0, '#2d2622', 1), (1, PANEL, 1)]))
    ctx.fill_preserve()
    set_colour(ctx, AMBER_DEEP)
    ctx.set_line_width(10 * s)
    ctx.stroke()
    emblem(ctx, 512 * s, 470 * s, 330 * s)
    image = to_pil(surface)
    centred_text(image, 'GEMEL', font('Montserrat_Bold.ttf', max(8, int(120 * s))), AMBER, (512 * s, 885 * s))
    return image


def icons():
    big = app_icon(1024)
    save(big, 'Icon_OSX_1024.png')
    save(app_icon(512), 'Icon_OSX_512.png')
    flat = Image.new('RGBA', big.size, rgb255(PANEL) + (255,))
    save(Image.alpha_composite(flat, big), 'Icon_Win_1024.jpg')
    small = app_icon(128)
    flat = Image.new('RGBA', small.size, rgb255(PANEL) + (255,))
    save(Image.alpha_composite(flat, small), 'Icon_Win_128.jpg')
    # The icon of the maker's products menu entry.
    surface, ctx = canvas(981, 982)
    emblem(ctx, 490.5, 491, 470)
    save(to_pil(surface), 'MainMenu_Icon.png')


def main():
    global OUT, FONTS
    OUT, FONTS = sys.argv[1], sys.argv[2]
    os.makedirs(OUT, exist_ok=True)
    make_svgs_and_renderings()
    settings_logo()
    popup_background()
    fader_handle('FaderHandle.png', False)
    fader_handle('FaderHandle_hover.png', True)
    fader_handle('FaderHandle_metronome.png', False, centre_y=0.35 * 52, radius=14.0)
    fader_handle('FaderHandle_metronome_hover.png', True, centre_y=0.35 * 52, radius=14.0)
    power_switch('PowerSwitchOff.png', 0.0, False)
    power_switch('PowerSwitchOffOn.png', 0.5, True)
    power_switch('PowerSwitchOn.png', 1.0, False)
    power_switch('PowerSwitchOnOff.png', 0.5, True)
    toggle_switch('Switch1_Up.png', True)
    toggle_switch('Switch1_Down.png', False)
    red_arrow()
    delete_button()
    chevrons('Dropdown_arrow_24x18.png', False)
    chevrons('Updown_arrow_24x18.png', True)
    for direction in ('up', 'down'):
        for state in ('normal', 'hover', 'down'):
            fine_tune(direction, state)
    for offset in LAMP_FRAMES:
        lamp_strip(offset)
    mute_button()
    note_names()
    tuner_background()
    icons()


if __name__ == '__main__':
    main()
