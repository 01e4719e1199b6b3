#!/usr/bin/python3
"""Plots the magnitude responses of the three cabinet impulse responses and the energy decay of
the room response's two channels into one PNG, so the set can be judged at a glance.

    plot_impulse_responses.py <impulse responses folder> <fonts folder> <output PNG>
"""
import math
import os
import sys

import cairo
import numpy as np
from scipy.io import wavfile

CABINETS = [('Gemel_IR_v5_EQv2_MatchedCab.wav', 'Matched Cab', (0.89, 0.63, 0.23)),
            ('Gemel_Alt_Cab.wav', 'Alt Cab', (0.37, 0.84, 0.54)),
            ('Gemel_IR_v4_EQv3_BigCab.wav', 'Big Cab', (0.85, 0.22, 0.17))]
W, H = 1400, 560


def read(path):
    rate, data = wavfile.read(path)
    data = data.astype(np.float64)
    if data.dtype.kind == 'i' or np.max(np.abs(data)) > 2:
        data /= 2.0 ** 31 if np.max(np.abs(data)) > 2 ** 24 else 2.0 ** 23
    return rate, data


def smoothed_db(response, rate):
    n = 1 << 16
    spectrum = np.abs(np.fft.rfft(response, n))
    freqs = np.fft.rfftfreq(n, 1.0 / rate)
    # Sixth-octave smoothing.
    out = []
    grid = np.geomspace(20, 20000, 400)
    for f in grid:
        band = (freqs > f * 2 ** (-1 / 12)) & (freqs < f * 2 ** (1 / 12))
        out.append(20 * math.log10(np.sqrt(np.mean(spectrum[band] ** 2)) + 1e-9))
    return grid, np.array(out)


def frame(ctx, x, y, w, h, title):
    ctx.set_source_rgb(0.13, 0.11, 0.10)
    ctx.rectangle(x, y, w, h)
    ctx.fill()
    ctx.set_source_rgb(0.91, 0.86, 0.77)
    ctx.move_to(x + 10, y - 12)
    ctx.set_font_size(18)
    ctx.show_text(title)


def main():
    folder, _, output = sys.argv[1:4]
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(0.075, 0.063, 0.059)
    ctx.paint()
    ctx.select_font_face('sans')

    # Cabinets: magnitude in dB (0 dB at 1 kHz) over 20 Hz to 20 kHz.
    x0, y0, w, h = 70, 60, 800, 440
    frame(ctx, x0, y0, w, h, 'Cabinets: magnitude, 1/6 octave, 0 dB at 1 kHz')
    fx = lambda f: x0 + w * math.log(f / 20) / math.log(1000)
    fy = lambda db: y0 + h * (15 - db) / 75
    ctx.set_font_size(12)
    for f in (20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000):
        ctx.set_source_rgb(0.25, 0.22, 0.2)
        ctx.move_to(fx(f), y0)
        ctx.line_to(fx(f), y0 + h)
        ctx.stroke()
        ctx.set_source_rgb(0.64, 0.6, 0.53)
        ctx.move_to(fx(f) - 12, y0 + h + 18)
        ctx.show_text(f'{f // 1000}k' if f >= 1000 else str(f))
    for db in range(-60, 16, 15):
        ctx.set_source_rgb(0.25, 0.22, 0.2)
        ctx.move_to(x0, fy(db))
        ctx.line_to(x0 + w, fy(db))
        ctx.stroke()
        ctx.set_source_rgb(0.64, 0.6, 0.53)
        ctx.move_to(x0 - 40, fy(db) + 4)
        ctx.show_text(f'{db:+d}')
    for index, (name, label, colour) in enumerate(CABINETS):
        rate, data = read(os.path.join(folder, name))
        grid, db = smoothed_db(data, rate)
        db -= np.interp(1000, grid, db)
        ctx.set_source_rgb(*colour)
        ctx.set_line_width(2.5)
        for k, (f, v) in enumerate(zip(grid, np.clip(db, -60, 15))):
            (ctx.move_to if k == 0 else ctx.line_to)(fx(f), fy(v))
        ctx.stroke()
        ctx.move_to(x0 + w - 150, y0 + 24 + 20 * index)
        ctx.set_font_size(15)
        ctx.show_text(f'{label} ({rate // 1000} kHz)')

    # Room: energy decay (backward integration) of each channel over 1.05 s.
    x1, w1 = 950, 400
    frame(ctx, x1, y0, w1, h, 'Room: energy decay of L and R')
    rate, room = read(os.path.join(folder, 'Amb_Ribbonet_EQv2_IR.wav'))
    t_max = room.shape[0] / rate
    for db in range(0, -81, 20):
        ctx.set_source_rgb(0.64, 0.6, 0.53)
        ctx.set_font_size(12)
        ctx.move_to(x1 - 32, y0 + h * (-db) / 80 + 4)
        ctx.show_text(str(db))
    for channel, colour in ((0, (0.89, 0.63, 0.23)), (1, (0.91, 0.86, 0.77))):
        energy = np.cumsum(room[::-1, channel] ** 2)[::-1]
        decay = 10 * np.log10(energy / energy[0] + 1e-12)
        ctx.set_source_rgb(*colour)
        ctx.set_line_width(2)
        step = max(1, room.shape[0] // 800)
        for k in range(0, room.shape[0], step):
            x = x1 + w1 * (k / rate) / t_max
            y = y0 + h * min(80.0, -decay[k]) / 80
            (ctx.move_to if k == 0 else ctx.line_to)(x, y)
        ctx.stroke()
    ctx.set_source_rgb(0.64, 0.6, 0.53)
    ctx.move_to(x1, y0 + h + 18)
    ctx.show_text('0 s')
    ctx.move_to(x1 + w1 - 40, y0 + h + 18)
    ctx.show_text(f'{t_max:.2f} s')
    surface.write_to_png(output)


if __name__ == '__main__':
    main()
