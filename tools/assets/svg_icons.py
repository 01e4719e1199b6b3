"""Hand-written SVG icons of the resource table.

Only what JUCE's SVG parser reads is used: svg with width, height and viewBox; g with
transform; path (M, L, H, V, C, Q, A, Z), rect with rx, circle, ellipse, line, polyline,
polygon; fill, stroke, stroke-width, stroke-linecap, stroke-linejoin, opacity and fill-opacity;
linear and radial gradients with stops in defs. No text: numerals and letters are strokes.
"""
from palette import AMBER, AMBER_HOT, CREAM, CREAM_DIM, METAL, PANEL, PANEL_EDGE, PANEL_LIGHT, RED, RED_HOT

# Stroke letters in a box 10 wide and 14 high (y down).
GLYPHS = {
    '1': 'M3 3 L6 0 L6 14 M3 14 L9 14',
    '2': 'M1 3 C1 -1 9 -1 9 3.5 C9 7 1 9 1 14 L9 14',
    '3': 'M1 1 L9 1 L5 6 C10 6 10 14 5 14 C3 14 1.5 13 1 12',
    'I': 'M5 0 L5 14 M2 0 L8 0 M2 14 L8 14',
    'R': 'M1 14 L1 0 L6 0 C10 0 10 7 6 7 L1 7 M5.5 7 L9.5 14',
    'V': 'M0 0 L5 14 L10 0',
    'O': 'M5 0 C11.5 0 11.5 14 5 14 C-1.5 14 -1.5 0 5 0 Z',
    'L': 'M1 0 L1 14 L9 14',
    'E': 'M9 0 L1 0 L1 14 L9 14 M1 7 L7 7',
    'X': 'M0 0 L10 14 M10 0 L0 14',
}


def svg(width, height, body, view=None):
    view = view or f'0 0 {width} {height}'
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="{view}">\n'
            f'{body}\n</svg>\n')


def glyph(char, x, y, size, colour, width=1.6):
    """A stroke letter with its top left corner at (x, y), size = letter height."""
    scale = size / 14.0
    return (f'<path transform="translate({x:.2f} {y:.2f}) scale({scale:.4f})" d="{GLYPHS[char]}" fill="none" '
            f'stroke="{colour}" stroke-width="{width / scale:.2f}" stroke-linecap="round" stroke-linejoin="round"/>')


def word(text, x, y, size, colour, width=1.6, spacing=0.45):
    parts, advance = [], size * 10.0 / 14.0
    for char in text:
        parts.append(glyph(char, x, y, size, colour, width))
        x += advance + size * spacing
    return '\n'.join(parts)


def word_width(text, size, spacing=0.45):
    return len(text) * size * 10.0 / 14.0 + (len(text) - 1) * size * spacing


# Cabinet button and menu icons (88 x 82) ---------------------------------------------------

def _cab_body(outline, cone, grille_opacity):
    lines = ''.join(f'<line x1="{x}" y1="15" x2="{x}" y2="67" stroke="{CREAM}" stroke-width="0.8" opacity="{grille_opacity}"/>'
                    for x in range(20, 70, 5))
    return (f'<rect x="10" y="8" width="68" height="66" rx="7" fill="{PANEL_LIGHT}" stroke="{outline}" stroke-width="3"/>\n'
            f'<rect x="16" y="14" width="56" height="54" rx="3" fill="{PANEL}"/>\n{lines}\n'
            f'<circle cx="44" cy="41" r="19" fill="none" stroke="{cone}" stroke-width="2.2"/>\n'
            f'<circle cx="44" cy="41" r="6" fill="{cone}" opacity="0.9"/>')


def _badge(number, colour):
    return (f'<circle cx="72" cy="14" r="11" fill="{PANEL}" stroke="{colour}" stroke-width="2.2"/>\n'
            + glyph(str(number), 68.6, 8.5, 11, colour, 2.0))


def _menu_frame(colour, body):
    # Menu entries are flat: an outline on a transparent background.
    return body.replace(f'fill="{PANEL_LIGHT}"', 'fill="none"').replace(f'fill="{PANEL}"', 'fill="none"')


def cabinet_icon(number=None, hover=False, menu=False):
    outline = AMBER_HOT if hover else (CREAM_DIM if menu else METAL)
    cone = AMBER_HOT if hover else AMBER
    body = _cab_body(outline, cone, 0.35 if hover else 0.2)
    if menu:
        body = _menu_frame(outline, body)
    if number is not None:  # the badge stays filled so the outline does not run through it
        body += '\n' + _badge(number, AMBER_HOT if hover else CREAM)
    return svg(88, 82, body)


def cabinet_off_icon(hover=False, menu=False):
    outline = CREAM if hover else CREAM_DIM
    body = (_cab_body(outline, outline, 0.15).replace('<circle cx="44" cy="41" r="6"', '<circle cx="44" cy="41" r="5"')
            + f'\n<line x1="14" y1="72" x2="74" y2="10" stroke="{RED_HOT if hover else RED}" stroke-width="5" stroke-linecap="round"/>')
    if menu:
        body = _menu_frame(outline, body)
    return svg(88, 82, f'<g opacity="{1.0 if hover else 0.85}">{body}</g>')


def impulse_icon(hover=False, menu=False):
    colour = AMBER_HOT if hover else AMBER
    frame = AMBER_HOT if hover else (CREAM_DIM if menu else METAL)
    fill = 'none' if menu else PANEL_LIGHT
    wave = 'M16 46 L30 46 L34 14 L38 66 L42 28 L46 56 L50 38 L54 50 L58 42 L62 47 L72 45'
    body = (f'<rect x="8" y="8" width="72" height="66" rx="7" fill="{fill}" stroke="{frame}" stroke-width="3"/>\n'
            f'<path d="{wave}" fill="none" stroke="{colour}" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>\n'
            + word('IR', 58, 56, 10, CREAM if not hover else AMBER_HOT, 1.6, 0.3))
    return svg(88, 82, body)


# Toolbar icons (99 x 92 for the menu button, 144 x 144 for the rest) ------------------------

def menu_icon(hover=False):
    colour = AMBER_HOT if hover else CREAM
    bars = ''.join(f'<line x1="30" y1="{y}" x2="69" y2="{y}" stroke="{colour}" stroke-width="6" stroke-linecap="round"/>'
                   for y in (31, 46, 61))
    ring = f'<circle cx="49.5" cy="46" r="40" fill="{PANEL_LIGHT}" stroke="{AMBER if hover else PANEL_EDGE}" stroke-width="3"/>'
    return svg(99, 92, ring + '\n' + bars)


def _round_plate(stroke):
    return f'<circle cx="72" cy="72" r="64" fill="{PANEL_LIGHT}" stroke="{stroke}" stroke-width="4"/>'


def folder_icon(hover=False):
    colour = AMBER_HOT if hover else CREAM
    path = 'M34 48 L62 48 L70 57 L110 57 L110 100 L34 100 Z'
    return svg(144, 144, _round_plate(AMBER if hover else PANEL_EDGE)
               + f'\n<path d="{path}" fill="none" stroke="{colour}" stroke-width="6" stroke-linejoin="round"/>'
               + f'\n<line x1="34" y1="68" x2="110" y2="68" stroke="{colour}" stroke-width="4"/>')


def info_icon():
    return svg(144, 144, f'<circle cx="72" cy="72" r="62" fill="{PANEL_LIGHT}" stroke="{CREAM}" stroke-width="6"/>\n'
                         f'<circle cx="72" cy="42" r="7" fill="{AMBER}"/>\n'
                         f'<path d="M60 62 L76 62 L76 104 M62 104 L88 104" fill="none" stroke="{CREAM}" stroke-width="9" '
                         f'stroke-linecap="round" stroke-linejoin="round"/>')


def metronome_icon(on=False, swing=0.0):
    colour = AMBER_HOT if on else CREAM
    body = (f'<path d="M52 112 L62 34 L82 34 L92 112 Z" fill="none" stroke="{colour}" stroke-width="6" stroke-linejoin="round"/>\n'
            f'<line x1="50" y1="96" x2="94" y2="96" stroke="{colour}" stroke-width="4"/>\n'
            f'<g transform="rotate({swing:.1f} 72 96)"><line x1="72" y1="96" x2="72" y2="30" stroke="{AMBER if on else CREAM_DIM}" '
            f'stroke-width="5" stroke-linecap="round"/><rect x="66" y="50" width="12" height="10" rx="2" fill="{AMBER if on else CREAM_DIM}"/></g>')
    return svg(144, 144, _round_plate(AMBER if on else PANEL_EDGE) + '\n' + body)


def record_icon(hover=False):
    return svg(144, 144, _round_plate(RED if hover else PANEL_EDGE)
               + f'\n<circle cx="72" cy="72" r="30" fill="none" stroke="{RED_HOT if hover else RED}" stroke-width="7"/>'
               + f'\n<circle cx="72" cy="72" r="17" fill="{RED_HOT if hover else RED}"/>')


def record_lit_icon():
    return svg(144, 144, _round_plate(RED)
               + f'\n<circle cx="72" cy="72" r="34" fill="{RED_HOT}"/>'
               + '\n<circle cx="64" cy="63" r="9" fill="#ffffff" opacity="0.35"/>')


def tuning_fork_icon(on=False, hover=False):
    colour = AMBER_HOT if (on or hover) else CREAM
    fork = 'M56 30 L56 70 C56 88 88 88 88 70 L88 30'
    body = (f'<path d="{fork}" fill="none" stroke="{colour}" stroke-width="8" stroke-linecap="round"/>\n'
            f'<line x1="72" y1="84" x2="72" y2="118" stroke="{colour}" stroke-width="8" stroke-linecap="round"/>')
    if on:
        body += (f'\n<path d="M40 40 C34 50 34 62 40 72 M104 40 C110 50 110 62 104 72" fill="none" stroke="{AMBER}" '
                 f'stroke-width="4" stroke-linecap="round"/>')
    return svg(144, 144, _round_plate(AMBER if (on or hover) else PANEL_EDGE) + '\n' + body)


# Metronome pop-up icons (75 x 75) -------------------------------------------------------------

def _note_head(x, y, colour):
    return f'<ellipse cx="{x}" cy="{y}" rx="7" ry="5" transform="rotate(-25 {x} {y})" fill="{colour}"/>'


def _stem(x, top, bottom, colour):
    return f'<line x1="{x}" y1="{top}" x2="{x}" y2="{bottom}" stroke="{colour}" stroke-width="2.6"/>'


def _beam(x1, x2, y, colour):
    return f'<polygon points="{x1},{y} {x2},{y} {x2},{y + 5} {x1},{y + 5}" fill="{colour}"/>'


def note_icon(kind):
    c = CREAM
    if kind == 'quarter':
        body = _note_head(33, 54, c) + _stem(39.2, 16, 52, c)
    elif kind == 'eight':
        body = (_note_head(22, 56, c) + _stem(28.2, 20, 54, c) + _note_head(48, 56, c) + _stem(54.2, 20, 54, c)
                + _beam(27, 55.5, 18, c))
    elif kind == 'sixteenth':
        body = (_note_head(22, 56, c) + _stem(28.2, 20, 54, c) + _note_head(48, 56, c) + _stem(54.2, 20, 54, c)
                + _beam(27, 55.5, 18, c) + _beam(27, 55.5, 27, c))
    else:  # triplet
        body = (_note_head(13, 58, c) + _stem(19.2, 26, 56, c) + _note_head(34, 58, c) + _stem(40.2, 26, 56, c)
                + _note_head(55, 58, c) + _stem(61.2, 26, 56, c) + _beam(18, 62.5, 24, c)
                + glyph('3', 34.5, 5, 12, AMBER, 1.8))
    # On the same plate as the row's other buttons.
    return svg(75, 75, _round_button(PANEL_EDGE) + body)


def _round_button(stroke, fill=PANEL_LIGHT):
    return f'<rect x="3" y="3" width="69" height="69" rx="14" fill="{fill}" stroke="{stroke}" stroke-width="2.5"/>'


def button_hover_icon():
    return svg(75, 75, f'<rect x="2" y="2" width="71" height="71" rx="15" fill="{AMBER}" fill-opacity="0.18" '
                       f'stroke="{AMBER_HOT}" stroke-width="2.5"/>')


def sound_icon(number):
    speaker = f'<path d="M14 31 L22 31 L32 22 L32 53 L22 44 L14 44 Z" fill="{CREAM}"/>'
    wave = f'<path d="M38 28 C43 33 43 42 38 47" fill="none" stroke="{AMBER}" stroke-width="2.6" stroke-linecap="round"/>'
    return svg(75, 75, _round_button(PANEL_EDGE) + speaker + wave + glyph(str(number), 48, 27, 20, CREAM, 3.0))


def speed_trainer_icon(on=False):
    colour = AMBER_HOT if on else CREAM
    arc = 'M15 52 A24 24 0 1 1 60 52'
    ticks = ''.join(f'<line x1="37.5" y1="18" x2="37.5" y2="23" stroke="{colour}" stroke-width="2" transform="rotate({a} 37.5 42)"/>'
                    for a in (-100, -50, 0, 50, 100))
    return svg(75, 75, _round_button(AMBER if on else PANEL_EDGE, PANEL_LIGHT)
               + f'<path d="{arc}" fill="none" stroke="{colour}" stroke-width="3" stroke-linecap="round"/>' + ticks
               + f'<line x1="37.5" y1="42" x2="52" y2="26" stroke="{AMBER if on else CREAM_DIM}" stroke-width="3.2" stroke-linecap="round"/>'
               + f'<circle cx="37.5" cy="42" r="4" fill="{colour}"/>')


def volume_icon(on=False):
    colour = AMBER_HOT if on else CREAM
    speaker = f'<path d="M13 30 L22 30 L34 19 L34 56 L22 45 L13 45 Z" fill="{colour}"/>'
    waves = ''.join(f'<path d="M{40 + 7 * k} {29 - 5 * k} C{46 + 9 * k} {34 - 3 * k} {46 + 9 * k} {41 + 3 * k} {40 + 7 * k} {46 + 5 * k}" '
                    f'fill="none" stroke="{AMBER if on else CREAM_DIM}" stroke-width="2.8" stroke-linecap="round"/>'
                    for k in range(3))
    return svg(75, 75, _round_button(AMBER if on else PANEL_EDGE) + speaker + waves)


# Technology logo ------------------------------------------------------------------------------

def vorlex_logo():
    size = 30
    width = 90 + word_width('VORLEX', size)
    emblem = (f'<circle cx="38" cy="40" r="30" fill="none" stroke="{AMBER}" stroke-width="4"/>\n'
              f'<path d="M14 40 C22 40 22 22 30 22 C38 22 38 58 46 58 C54 58 54 40 62 40" fill="none" stroke="{CREAM}" '
              f'stroke-width="4" stroke-linecap="round"/>')
    return svg(int(width + 10), 80, emblem + '\n' + word('VORLEX', 88, 25, size, CREAM, 4.0))


def all_svgs():
    """Every SVG resource of the table: file name -> text."""
    icons = {
        'Vorlex_technology_logo.svg': vorlex_logo(),
        'button_hover.svg': button_hover_icon(),
        'note_eight.svg': note_icon('eight'),
        'note_quarter.svg': note_icon('quarter'),
        'note_sixteenth.svg': note_icon('sixteenth'),
        'note_triplet.svg': note_icon('triplet'),
        'sound_1_button.svg': sound_icon(1),
        'sound_2_button.svg': sound_icon(2),
        'sound_3_button.svg': sound_icon(3),
        'speed_trainer_button.svg': speed_trainer_icon(False),
        'speed_trainer_button_on.svg': speed_trainer_icon(True),
        'volume_button.svg': volume_icon(False),
        'volume_button_on.svg': volume_icon(True),
        'CAB.svg': cabinet_icon(),
        'CAB_hover.svg': cabinet_icon(hover=True),
        'CAB_menu.svg': cabinet_icon(menu=True),
        'CAB_menu_hover.svg': cabinet_icon(hover=True, menu=True),
        'CAB_IR.svg': impulse_icon(),
        'CAB_IR_hover.svg': impulse_icon(hover=True),
        'CAB_IR_menu.svg': impulse_icon(menu=True),
        'CAB_IR_menu_hover.svg': impulse_icon(hover=True, menu=True),
        'CAB_off.svg': cabinet_off_icon(),
        'CAB_off_hover.svg': cabinet_off_icon(hover=True),
        'CAB_off_menu.svg': cabinet_off_icon(menu=True),
        'CAB_off_menu_hover.svg': cabinet_off_icon(hover=True, menu=True),
        'SettingsHover.svg': menu_icon(True),
        'SettingsOff.svg': menu_icon(False),
        'folder.svg': folder_icon(False),
        'folder_hover.svg': folder_icon(True),
        'info.svg': info_icon(),
        'metronome_active_right.svg': metronome_icon(True, 28.0),
        'metronome_button_off.svg': metronome_icon(False),
        'metronome_button_on.svg': metronome_icon(True),
        'rec.svg': record_icon(False),
        'rec_circle.svg': record_lit_icon(),
        'rec_hover.svg': record_icon(True),
        'tuner_button_off.svg': tuning_fork_icon(False),
        'tuner_button_on.svg': tuning_fork_icon(True),
    }
    for n in (1, 2, 3):
        icons[f'CAB_{n}.svg'] = cabinet_icon(n)
        icons[f'CAB_{n}_hover.svg'] = cabinet_icon(n, hover=True)
        icons[f'CAB_{n}_menu.svg'] = cabinet_icon(n, menu=True)
        icons[f'CAB_{n}_hover_menu.svg'] = cabinet_icon(n, hover=True, menu=True)
    return icons
