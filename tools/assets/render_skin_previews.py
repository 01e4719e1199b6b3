#!/usr/bin/python3
"""Renders each skin layout of assets/skin to PNG previews without JUCE: every element's image is
stretched into its layout rectangle in document order, the way the skin loader places it, with the
controls in a plausible playing state (power on, a few knobs turned). The editor's translucent
control strip over the bottom 8 % is drawn too, so the previews show what a guitarist sees.

    render_skin_previews.py <skin folder> <output folder>

Writes <layout>-<width>.png at 1000 and 2000 pixels wide, plus the amplifier panel switched off.
"""
import os
import sys
import xml.etree.ElementTree as ElementTree

from PIL import Image

WIDTHS = (1000, 2000)
CONTROL_STRIP = 0.08            # of the height, black at alpha 0.5 (the editor's own strip)

# Normalised values of the parameters behind the named components.
PLAYING = {
    'Volume Knob': 0.62, 'Intensity Knob': 0.45, 'Speed Knob': 0.3, 'Level Knob': 0.35, 'Size Knob': 0.55,
    'Power Switch': 1, 'Pedal Switch': 0, 'Vibrato Switch': 1, 'Reverb Switch': 1,
    'Vibrato LEDBtn': 1, 'Reverb LEDBtn': 1,
}


class Skin:
    def __init__(self, folder):
        self.folder = folder
        self.cache = {}

    def image(self, name):
        if name not in self.cache:
            path = os.path.join(self.folder, name)
            self.cache[name] = Image.open(path).convert('RGBA') if os.path.isfile(path) else None
        return self.cache[name]

    def frames(self, element):
        prefix, suffix = element.get('fileNamePrefix', ''), element.get('fileNameSuffix', '')
        count = int(element.get('numberOfFrames', '0'))
        loaded = [self.image(f'{prefix}{i}{suffix}') for i in range(count)]
        return [f for f in loaded if f is not None]


def render(skin, layout, values, power):
    root = ElementTree.parse(os.path.join(skin.folder, layout)).getroot()
    width, height = int(root.get('width')), int(root.get('height'))
    canvas = Image.new('RGBA', (width, height), (0, 0, 0, 255))

    def place(image, element, alpha=1.0):
        w, h = int(element.get('width')), int(element.get('height'))
        picture = image if image.size == (w, h) else image.resize((w, h), Image.LANCZOS)
        if alpha < 1.0:
            picture = picture.copy()
            picture.putalpha(picture.getchannel('A').point(lambda a: int(a * alpha)))
        canvas.alpha_composite(picture, (int(element.get('x')), int(element.get('y'))))

    for element in root:
        kind, name = element.tag, element.get('name')
        value = values.get(name, 0)
        if kind == 'IMAGE':
            image = skin.image(element.get('file'))
            if image is not None and (name != 'BackgroundLedOn' or power):
                place(image, element)
            continue
        frames = skin.frames(element)
        if not frames:
            continue
        if kind in ('KNOB', 'DIAL'):
            place(frames[int((len(frames) - 1) * value)], element)
        elif kind in ('SWITCH', 'DRAG_SWITCH', 'DRAG_SWITCH_H', 'TOGGLE'):
            place(frames[min(int(value), len(frames) - 1)], element)
        elif kind == 'LAMP':
            place(frames[0], element)
            if len(frames) > 1 and power:
                place(frames[1], element)
        elif kind == 'LEDBTN':
            place(frames[1], element)
            if value:
                place(frames[0], element)
        else:  # HOOVERABLE and LABEL at rest
            place(frames[0], element)

    strip = Image.new('RGBA', (width, height - int(height * (1 - CONTROL_STRIP))), (0, 0, 0, 128))
    canvas.alpha_composite(strip, (0, int(height * (1 - CONTROL_STRIP))))
    return canvas.convert('RGB')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    skin, out = Skin(sys.argv[1]), sys.argv[2]
    os.makedirs(out, exist_ok=True)
    views = [('main', 'metadata.xml', PLAYING, True),
             ('main-power-off', 'metadata.xml', dict(PLAYING, **{'Power Switch': 0}), False),
             ('fx', 'metadata-fx.xml', PLAYING, True)]
    for stem, layout, values, power in views:
        full = render(skin, layout, values, power)
        for width in WIDTHS:
            if stem == 'main-power-off' and width != 1000:
                continue
            height = round(full.height * width / full.width)
            full.resize((width, height), Image.LANCZOS).save(os.path.join(out, f'{stem}-{width}.png'), optimize=True)


if __name__ == '__main__':
    main()
