#!/usr/bin/python3
"""Measures the voice of the built plug-in through the render tool and draws docs/chain-voice.png.

At 48 kHz, with the reverbs, room, vibrato, pedal and gate off and the default cabinet:
  - the chain's small-signal response (a -40 dBFS exponential sweep, deconvolved), its body
    (mean level 150-800 Hz), its largest peak between 1 and 5 kHz and its level at 82 Hz re the
    body, at the default knob;
  - THD of a 220 Hz sine at -12 dBFS against the gain knob, with the second harmonic's level;
  - the loudness (BS.1770 K-weighted, ungated) of that sine's output against the knob, re the
    default knob.
Prints the figures as a table and writes the picture. The render tool chooses no cabinet, so the
response is the default cabinet's only.

Usage: tools/measure/chain_voice.py [--build build] [--out docs/chain-voice.png]
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 48000
KNOBS = [1.0, 2.5, 3.25, 4.5, 5.5, 7.0, 7.75, 8.5, 10.0]
DEFAULT_KNOB = 4.5  # the knob's default
OFF = ["Reverb On=0", "Room=0", "Vibrato=0", "Pedal=0", "Gate-Enable=0"]


def write_wav(path, x):
    data = np.clip(x, -1.0, 1.0)
    pcm = (data * 8388607.0).astype(np.int32)
    raw = b"".join(int(v).to_bytes(4, "little", signed=True)[:3] for v in pcm)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(3)
        w.setframerate(RATE)
        w.writeframes(raw)


def read_wav(path):
    with wave.open(path, "rb") as w:
        channels, width, frames = w.getnchannels(), w.getsampwidth(), w.getnframes()
        raw = w.readframes(frames)
    if width == 4:
        # The render tool writes 32-bit float or integer WAV; try float first.
        data = np.frombuffer(raw, dtype="<f4")
        if not np.all(np.isfinite(data)) or np.max(np.abs(data)) > 64:
            data = np.frombuffer(raw, dtype="<i4") / 2147483648.0
    elif width == 3:
        b = np.frombuffer(raw, dtype=np.uint8).reshape(-1, 3)
        ints = (b[:, 0].astype(np.int32) | (b[:, 1].astype(np.int32) << 8) | (b[:, 2].astype(np.int32) << 16))
        ints = np.where(ints >= 1 << 23, ints - (1 << 24), ints)
        data = ints / 8388608.0
    else:
        data = np.frombuffer(raw, dtype="<i2") / 32768.0
    return np.asarray(data, dtype=np.float64).reshape(-1, channels)[:, 0]


def render(tool, bundle, x, knob, workdir, name):
    source, target = os.path.join(workdir, name + "-in.wav"), os.path.join(workdir, name + "-out.wav")
    write_wav(source, x)
    command = [tool, "--plugin", bundle, "--rate", str(RATE)]
    for setting in OFF + ["Amp-Gain=%g" % knob]:
        command += ["--set", setting]
    subprocess.run(command + [source, target], check=True, stdout=subprocess.DEVNULL)
    return read_wav(target)[: len(x)]  # the tool renders a tail after the input


def sweep_response(tool, bundle, workdir):
    seconds, f1, f2 = 6.0, 15.0, 22000.0
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    k = seconds / math.log(f2 / f1)
    sweep = np.sin(2 * math.pi * f1 * k * (np.exp(t / k) - 1))
    fade = int(0.02 * RATE)
    sweep[:fade] *= np.linspace(0, 1, fade)
    sweep[-fade:] *= np.linspace(1, 0, fade)
    level = 10 ** (-40 / 20)
    x = np.concatenate([np.zeros(RATE // 2), level * sweep, np.zeros(RATE)])
    y = render(tool, bundle, x, DEFAULT_KNOB, workdir, "sweep")
    inverse = sweep[::-1] * np.exp(-t / k)
    size = 1 << int(math.ceil(math.log2(len(y) + n)))
    h = np.fft.irfft(np.fft.rfft(y, size) * np.fft.rfft(inverse, size), size)
    peak = int(np.argmax(np.abs(h)))
    ir = h[max(0, peak - 2048): peak + 16384]
    spectrum = np.abs(np.fft.rfft(ir, 1 << 16))
    freqs = np.fft.rfftfreq(1 << 16, 1 / RATE)
    return freqs, 20 * np.log10(spectrum + 1e-12)


def smooth(freqs, db, fraction=6):
    out = np.empty_like(db)
    power = 10 ** (db / 10)
    for i, f in enumerate(freqs):
        lo, hi = f * 2 ** (-0.5 / fraction), f * 2 ** (0.5 / fraction)
        band = (freqs >= lo) & (freqs <= hi)
        out[i] = 10 * np.log10(np.mean(power[band])) if np.any(band) else db[i]
    return out


def harmonics(y, f0):
    tail = y[-RATE // 2 * 2:][-(1 << 15):]
    window = np.blackman(len(tail))
    spectrum = np.abs(np.fft.rfft(tail * window))
    bin_hz = RATE / len(tail)

    def amplitude(f):
        c = int(round(f / bin_hz))
        return np.sqrt(np.sum(spectrum[max(0, c - 4): c + 5] ** 2))

    levels = [amplitude(k * f0) for k in range(1, int(RATE / 2 / f0))]
    return levels


def k_weighted_loudness(y):
    # BS.1770 pre-filter (high shelf) and RLB high-pass, designed for 48 kHz.
    from scipy.signal import lfilter
    y = lfilter([1.53512485958697, -2.69169618940638, 1.19839281085285], [1.0, -1.69065929318241, 0.73248077421585], y)
    y = lfilter([1.0, -2.0, 1.0], [1.0, -1.99004745483398, 0.99007225036621], y)
    tail = y[len(y) // 2:]
    return -0.691 + 10 * math.log10(np.mean(tail ** 2) + 1e-20)


def draw(path, freqs, response_db, body_db, table):
    import cairo
    width, height = 1400, 560
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    cr = cairo.Context(surface)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()

    def panel(x0, y0, w, h, title, xlabels, ylabels):
        cr.set_source_rgb(0, 0, 0)
        cr.set_line_width(1)
        cr.rectangle(x0, y0, w, h)
        cr.stroke()
        cr.set_font_size(15)
        cr.move_to(x0, y0 - 10)
        cr.show_text(title)
        cr.set_font_size(11)
        for x, label in xlabels:
            cr.set_source_rgb(0.85, 0.85, 0.85)
            cr.move_to(x, y0)
            cr.line_to(x, y0 + h)
            cr.stroke()
            cr.set_source_rgb(0, 0, 0)
            cr.move_to(x - 10, y0 + h + 15)
            cr.show_text(label)
        for y, label in ylabels:
            cr.set_source_rgb(0.85, 0.85, 0.85)
            cr.move_to(x0, y)
            cr.line_to(x0 + w, y)
            cr.stroke()
            cr.set_source_rgb(0, 0, 0)
            cr.move_to(x0 - 40, y + 4)
            cr.show_text(label)

    # Response re body, 40 Hz .. 16 kHz, -30 .. +20 dB.
    x0, y0, w, h = 70, 50, 600, 440
    fx = lambda f: x0 + w * math.log(f / 40.0) / math.log(16000 / 40.0)
    fy = lambda d: y0 + h * (20 - d) / 50.0
    panel(x0, y0, w, h, "Chain response at knob %g, default cabinet, re 150-800 Hz body (dB)" % DEFAULT_KNOB,
          [(fx(f), l) for f, l in ((50, "50"), (100, "100"), (200, "200"), (500, "500"), (1000, "1k"), (2000, "2k"), (5000, "5k"), (10000, "10k"))],
          [(fy(d), "%+d" % d) for d in range(-30, 21, 10)])
    cr.set_source_rgb(0.1, 0.3, 0.8)
    cr.set_line_width(2)
    started = False
    for f, d in zip(freqs, response_db):
        if 40 <= f <= 16000:
            px, py = fx(f), fy(max(-30, min(20, d - body_db)))
            (cr.line_to if started else cr.move_to)(px, py)
            started = True
    cr.stroke()

    # THD and H2 against the knob.
    x0 = 780
    kx = lambda k: x0 + w * (k - 1) / 9.0
    ty = lambda p: y0 + h * (1 - p / 60.0)
    panel(x0, y0, w, h, "THD (%) of a 220 Hz sine at -12 dBFS against the gain knob",
          [(kx(k), "%g" % k) for k in range(1, 11)], [(ty(p), "%d" % p) for p in range(0, 61, 10)])
    for colour, index in (((0.8, 0.2, 0.1), 1), ((0.2, 0.6, 0.2), 2)):
        cr.set_source_rgb(*colour)
        cr.set_line_width(2)
        for i, row in enumerate(table):
            px, py = kx(row[0]), ty(min(60, row[index]))
            (cr.line_to if i else cr.move_to)(px, py)
        cr.stroke()
    cr.set_font_size(12)
    cr.set_source_rgb(0.8, 0.2, 0.1)
    cr.move_to(x0 + 10, y0 + 20)
    cr.show_text("THD")
    cr.set_source_rgb(0.2, 0.6, 0.2)
    cr.move_to(x0 + 10, y0 + 36)
    cr.show_text("second harmonic")
    surface.write_to_png(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--out", default="docs/chain-voice.png")
    args = parser.parse_args()
    tool = os.path.join(args.build, "tools", "render", "tonewick-render")
    bundle = os.path.join(args.build, "product", "TonewickGemel_artefacts", "Release", "VST3", "Tonewick - Gemel.vst3")
    if not os.path.exists(tool) or not os.path.exists(bundle):
        sys.exit("build the render tool and the plug-in first (%s, %s)" % (tool, bundle))

    with tempfile.TemporaryDirectory() as workdir:
        freqs, response = sweep_response(tool, bundle, workdir)
        response = smooth(freqs, response)
        body = np.mean(response[(freqs >= 150) & (freqs <= 800)])
        band = (freqs >= 1000) & (freqs <= 5000)
        peak_index = np.argmax(np.where(band, response, -1e9))
        at82 = np.interp(82.0, freqs, response)
        print("response at knob %g: peak 1-5 kHz %+.1f dB at %.0f Hz re body; 82 Hz %+.1f dB re body"
              % (DEFAULT_KNOB, response[peak_index] - body, freqs[peak_index], at82 - body))

        t = np.arange(int(1.5 * RATE)) / RATE
        sine = 10 ** (-12 / 20) * np.sin(2 * math.pi * 220.0 * t)
        table, loudness = [], {}
        for knob in KNOBS:
            y = render(tool, bundle, sine, knob, workdir, "sine%g" % knob)
            levels = harmonics(y, 220.0)
            thd = 100 * math.sqrt(sum(v * v for v in levels[1:])) / levels[0]
            h2 = 100 * levels[1] / levels[0]
            loudness[knob] = k_weighted_loudness(y)
            table.append((knob, thd, h2))
        print("knob   THD %%    H2 %%   loudness re knob %g (LU)" % DEFAULT_KNOB)
        for knob, thd, h2 in table:
            print("%5.2f  %6.1f  %6.2f  %+6.1f" % (knob, thd, h2, loudness[knob] - loudness[DEFAULT_KNOB]))

    draw(args.out, freqs, response, body, table)
    print("wrote", args.out)


if __name__ == "__main__":
    main()
