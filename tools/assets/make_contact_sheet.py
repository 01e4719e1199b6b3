#!/usr/bin/python3
"""Draws every image of the resource table on one sheet, each with its file name and size, so a
person can judge the whole set at a glance. SVGs are rendered with rsvg-convert.

    make_contact_sheet.py <images folder> <fonts folder> <output PNG>
"""
import math
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from PIL import Image, ImageDraw, ImageFont

CELL_W, CELL_H, IMAGE_BOX, COLUMNS = 210, 232, 180, 10


def load(path):
    if not path.endswith('.svg'):
        image = Image.open(path)
        return image.convert('RGBA'), f'{image.width}x{image.height}'
    root = ElementTree.parse(path).getroot()
    width, height = float(root.get('width')), float(root.get('height'))
    scale = IMAGE_BOX / max(width, height)
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, 'out.png')
        subprocess.run(['rsvg-convert', '-w', str(int(width * scale)), '-h', str(int(height * scale)), '-o', target, path],
                       check=True)
        return Image.open(target).convert('RGBA').copy(), f'svg {width:g}x{height:g}'


def checkerboard(width, height, step=10):
    board = Image.new('RGBA', (width, height), (58, 56, 54, 255))
    draw = ImageDraw.Draw(board)
    for y in range(0, height, step):
        for x in range((y // step % 2) * step, width, 2 * step):
            draw.rectangle((x, y, x + step - 1, y + step - 1), fill=(72, 70, 67, 255))
    return board


def main():
    folder, fonts, output = sys.argv[1:4]
    names = sorted(n for n in os.listdir(folder) if n.rsplit('.', 1)[-1] in ('png', 'svg', 'jpg'))
    rows = math.ceil(len(names) / COLUMNS)
    sheet = Image.new('RGBA', (COLUMNS * CELL_W, rows * CELL_H + 50), (24, 21, 20, 255))
    label_font = ImageFont.truetype(os.path.join(fonts, 'Montserrat_Regular.ttf'), 11)
    title_font = ImageFont.truetype(os.path.join(fonts, 'Montserrat_Bold.ttf'), 22)
    draw = ImageDraw.Draw(sheet)
    draw.text((14, 12), f'Tonewick - Gemel: the {len(names)} images of the resource table', font=title_font,
              fill=(233, 220, 196, 255))

    backdrop = checkerboard(IMAGE_BOX, IMAGE_BOX)
    for index, name in enumerate(names):
        x = (index % COLUMNS) * CELL_W + (CELL_W - IMAGE_BOX) // 2
        y = (index // COLUMNS) * CELL_H + 50
        image, size = load(os.path.join(folder, name))
        image.thumbnail((IMAGE_BOX, IMAGE_BOX), Image.LANCZOS)
        cell = backdrop.copy()
        cell.alpha_composite(image, ((IMAGE_BOX - image.width) // 2, (IMAGE_BOX - image.height) // 2))
        sheet.alpha_composite(cell, (x, y))
        draw.text((x, y + IMAGE_BOX + 4), name, font=label_font, fill=(233, 220, 196, 255))
        draw.text((x, y + IMAGE_BOX + 20), size, font=label_font, fill=(163, 152, 136, 255))

    sheet.convert('RGB').save(output, optimize=True)


if __name__ == '__main__':
    main()
