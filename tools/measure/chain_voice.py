#!/usr/bin/python3
"""Measures the voice of the built plug-in through the render tool and draws docs/chain-voice.png.

At 48 kHz, with the reverbs, room, vibrato, pedal and gate off and the default cabinet:
  - the chain's small-signal response (a -40 dBFS exponential sweep, deconvolved), its body
    (mean level 150-800 Hz), its largest peak between 1 and 5 kHz and its level at 82 Hz re the
    body, at the default knob;
  - THD of a 220 Hz sine at -12 dBFS against the gain knob, with the second harmonic's level;
  - the loudness (BS.1770 K-weighted, ungated) of that sine's output against the knob, re the
    default knob.
Prints the figures as a table and writes the picture. The render tool chooses no cabinet (it is
part of the plug-in's state, not a host parameter): the responses through the other cabinets are
the measured one with the default cabinet's response swapped for theirs, computed from the
impulse responses under assets/. At -40 dBFS the chain is linear, so the swap is exact but for
the speaker drive's small-signal colour, which stays as measured.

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
REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# The edition's cabinets in their order in the plug-in; the first is the default.
CABINETS = [("Cabinet 1 (default)", "Gemel_IR_v5_EQv2_MatchedCab.wav", (0.1, 0.3, 0.8)),
            ("Cabinet 2", "Gemel_Alt_Cab.wav", (0.85, 0.45, 0.1)),
            ("Cabinet 3", "Gemel_IR_v4_EQv3_BigCab.wav", (0.2, 0.6, 0.2))]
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


def cabinet_response_db(file_name, freqs):
    """Magnitude in dB of a cabinet's impulse response at the measurement's frequencies."""
    from scipy.io import wavfile
    from scipy.signal import resample_poly
    rate, data = wavfile.read(os.path.join(REPO, "assets", "impulse_responses", file_name))
    data = np.asarray(data, dtype=np.float64)
    if data.ndim > 1:
        data = data[:, 0]
    data /= np.max(np.abs(data))
    if rate != RATE:
        g = math.gcd(rate, RATE)
        data = resample_poly(data, RATE // g, rate // g)
    spectrum = np.abs(np.fft.rfft(data, 1 << 16))
    return np.interp(freqs, np.fft.rfftfreq(1 << 16, 1 / RATE), 20 * np.log10(spectrum + 1e-12))


def voice_figures(freqs, response):
    """Largest peak between 1 and 5 kHz and its frequency, and the level at 82 Hz, re the
    150-800 Hz body, in dB."""
    body = np.mean(response[(freqs >= 150) & (freqs <= 800)])
    band = (freqs >= 1000) & (freqs <= 5000)
    peak_index = np.argmax(np.where(band, response, -1e9))
    return response[peak_index] - body, freqs[peak_index], np.interp(82.0, freqs, response) - body, body


def smooth(freqs, db, fraction=6):
    """Power average over a 1/fraction-octave band around each frequency."""
    cumulative = np.concatenate([[0.0], np.cumsum(10 ** (db / 10))])
    lo = np.searchsorted(freqs, freqs * 2 ** (-0.5 / fraction), side="left")
    hi = np.searchsorted(freqs, freqs * 2 ** (0.5 / fraction), side="right")
    hi = np.maximum(hi, lo + 1)
    return 10 * np.log10(np.maximum(cumulative[hi] - cumulative[lo], 1e-30) / (hi - lo))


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


def draw(path, freqs, responses, table, loudness):
    """responses: [(label, colour, dB re its own body)]; table: [(knob, THD %, H2 %)];
    loudness: {knob: LU re the default knob}."""
    import cairo
    width, height = 1400, 620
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

    def legend(x, y, entries):
        cr.set_font_size(12)
        for i, (label, colour) in enumerate(entries):
            cr.set_source_rgb(*colour)
            cr.rectangle(x, y + 18 * i - 9, 14, 4)
            cr.fill()
            cr.move_to(x + 20, y + 18 * i - 3)
            cr.show_text(label)

    # Responses re body, 40 Hz .. 16 kHz, -30 .. +20 dB.
    x0, y0, w, h = 70, 50, 600, 440
    fx = lambda f: x0 + w * math.log(f / 40.0) / math.log(16000 / 40.0)
    fy = lambda d: y0 + h * (20 - d) / 50.0
    panel(x0, y0, w, h, "Chain response at knob %g, -40 dBFS, re the 150-800 Hz body (dB)" % DEFAULT_KNOB,
          [(fx(f), l) for f, l in ((50, "50"), (100, "100"), (200, "200"), (500, "500"), (1000, "1k"), (2000, "2k"), (5000, "5k"), (10000, "10k"))],
          [(fy(d), "%+d" % d) for d in range(-30, 21, 10)])
    for label, colour, db in responses:
        cr.set_source_rgb(*colour)
        cr.set_line_width(2)
        started = False
        for f, d in zip(freqs, db):
            if 40 <= f <= 16000:
                px, py = fx(f), fy(max(-30, min(20, d)))
                (cr.line_to if started else cr.move_to)(px, py)
                started = True
        cr.stroke()
    legend(x0 + 12, y0 + h - 50, [(label, colour) for label, colour, _ in responses])

    # THD and H2 against the knob, with the loudness re the default knob written under each point.
    x0 = 780
    kx = lambda k: x0 + w * (k - 1) / 9.0
    ty = lambda p: y0 + h * (1 - p / 60.0)
    panel(x0, y0, w, h, "THD (%) of a 220 Hz sine at -12 dBFS against the gain knob, cabinet 1",
          [(kx(k), "%g" % k) for k in range(1, 11)], [(ty(p), "%d" % p) for p in range(0, 61, 10)])
    for colour, index in (((0.8, 0.2, 0.1), 1), ((0.2, 0.6, 0.2), 2)):
        cr.set_source_rgb(*colour)
        cr.set_line_width(2)
        for i, row in enumerate(table):
            px, py = kx(row[0]), ty(min(60, row[index]))
            (cr.line_to if i else cr.move_to)(px, py)
        cr.stroke()
        for row in table:
            cr.arc(kx(row[0]), ty(min(60, row[index])), 3, 0, 2 * math.pi)
            cr.fill()
    legend(x0 + 12, y0 + 20, [("THD", (0.8, 0.2, 0.1)), ("second harmonic", (0.2, 0.6, 0.2))])
    cr.set_source_rgb(0, 0, 0)
    cr.set_font_size(11)
    cr.move_to(x0, y0 + h + 40)
    cr.show_text("loudness re knob %g (LU):" % DEFAULT_KNOB)
    for knob, _, _ in table:
        cr.move_to(kx(knob) - 12, y0 + h + 58)
        cr.show_text("%+.1f" % loudness[knob])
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
        freqs, measured = sweep_response(tool, bundle, workdir)
        default_cabinet = cabinet_response_db(CABINETS[0][1], freqs)
        responses = []
        for label, file_name, colour in CABINETS:
            response = smooth(freqs, measured - default_cabinet + cabinet_response_db(file_name, freqs))
            peak, peak_hz, at82, body = voice_figures(freqs, response)
            print("%s, knob %g: peak 1-5 kHz %+.1f dB at %.0f Hz re body; 82 Hz %+.1f dB re body"
                  % (label, DEFAULT_KNOB, peak, peak_hz, at82))
            responses.append((label, colour, response - body))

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
        loudness = {k: v - loudness[DEFAULT_KNOB] for k, v in loudness.items()}
        print("knob   THD %%    H2 %%   loudness re knob %g (LU)" % DEFAULT_KNOB)
        for knob, thd, h2 in table:
            print("%5.2f  %6.1f  %6.2f  %+6.1f" % (knob, thd, h2, loudness[knob]))

    draw(args.out, freqs, responses, table, loudness)
    print("wrote", args.out)


if __name__ == "__main__":
    main()
