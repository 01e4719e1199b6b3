"""The product's look: a dark, warm amplifier panel with amber accents and cream lettering."""

PANEL = '#13100f'        # the editor's background
PANEL_LIGHT = '#221d1a'
PANEL_EDGE = '#3b332d'
METAL_DARK = '#2c2826'
METAL = '#8d857c'
METAL_LIGHT = '#d9d2c7'
CREAM = '#e9dcc4'
CREAM_DIM = '#a39888'
AMBER = '#e3a13a'
AMBER_HOT = '#ffc35e'
AMBER_DEEP = '#9c5a12'
RED = '#d8392b'
RED_HOT = '#ff5a43'
GREEN = '#5fd68a'


def rgb(colour):
    """'#rrggbb' as three floats 0..1."""
    colour = colour.lstrip('#')
    return tuple(int(colour[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def rgb255(colour):
    return tuple(int(round(c * 255)) for c in rgb(colour))
