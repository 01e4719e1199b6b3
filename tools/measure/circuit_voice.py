#!/usr/bin/python3
"""Measures the reference amplifier circuit the way tools/measure/chain_voice.py measures the
plug-in, without training a model: the circuit (render_training amp) at 96 kHz with the
edition's input trim and make-up gain, followed by a cabinet response. Fast enough to tune the
circuit by; the model only approximates it, and the plug-in's speaker drive is left out.

Prints, at the default knob, the small-signal response's largest peak between 1 and 5 kHz and
its level at 82 Hz, both re the 150-800 Hz body, and, for a 220 Hz sine at -12 dBFS against the
knob, THD, the second harmonic and the loudness re the default knob.

Usage: tools/measure/circuit_voice.py [--renderer build/tools/circuits/render_training]
                                       [--cabinet assets/impulse_responses/<file>.wav]
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.io import wavfile
from scipy.signal import fftconvolve, lfilter, resample_poly

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RATE = 96000
KNOBS = [1.0, 2.5, 3.25, 4.5, 5.5, 7.0, 7.75, 8.5, 10.0]
DEFAULT_KNOB = 4.5

# The edition's amplifier settings (product/Source/amp/GemelConfig.cpp).
PARAM_MIN, PARAM_MAX = 0.059, 0.929
IN_TRIM_DB = 1.0 - 1.26
# The plug-in's stages before the amplifier leave a -12 dBFS sine about 6 dB lower at the
# model's input: with this offset the circuit's THD against the knob matches chain_voice.py's.
CHAIN_INPUT_OFFSET_DB = -6.0
MAKE_UP = dict(min_db=6.4, centre_db=-2.63, max_db=-2.74, centre=0.44, low_mid=0.45, high_mid=0.44, out_db=7.84)


def shape(u, mid):
    w = min(0.95, max(0.05, mid))
    if w == 0.5:
        return u
    if w > 0.5:
        return u ** (math.log(0.5) / math.log(w))
    return 1.0 - (1.0 - u) ** (math.log(0.5) / math.log(1.0 - w))


def make_up_db(k):
    m = MAKE_UP
    if k <= m["centre"]:
        db = m["min_db"] + (m["centre_db"] - m["min_db"]) * shape(k / m["centre"], m["low_mid"])
    else:
        db = m["centre_db"] + (m["max_db"] - m["centre_db"]) * shape((k - m["centre"]) / (1 - m["centre"]), m["high_mid"])
    return db + m["out_db"]


def knob_to_unit(knob):
    return (knob - 1.0) / 9.0


def read_cabinet(path):
    rate, data = wavfile.read(path)
    data = np.asarray(data, dtype=np.float64)
    if data.dtype.kind == "i" or np.max(np.abs(data)) > 8:
        data = data / float(1 << (8 * wavfile.read(path)[1].dtype.itemsize - 1))
    if data.ndim > 1:
        data = data[:, 0]
    if rate != RATE:
        data = resample_poly(data, RATE // math.gcd(RATE, rate), rate // math.gcd(RATE, rate))
    return data


class Circuit:
    def __init__(self, renderer, workdir):
        self.renderer, self.workdir = renderer, workdir

    def run(self, x, knob):
        k = knob_to_unit(knob)
        gain = PARAM_MIN + (PARAM_MAX - PARAM_MIN) * k
        source, target = os.path.join(self.workdir, "in.f32"), os.path.join(self.workdir, "out.f32")
        (x * 10 ** ((IN_TRIM_DB + CHAIN_INPUT_OFFSET_DB) / 20)).astype(np.float32).tofile(source)
        subprocess.run([self.renderer, "amp", "--rate", str(RATE), "--gain", "%.5f" % gain, "--in", source,
                        "--out", target], check=True)
        # Each triode stage inverts; the plug-in turns the polarity back.
        return -np.fromfile(target, dtype=np.float32).astype(np.float64) * 10 ** (make_up_db(k) / 20)


def smooth(freqs, db, fraction=6):
    power = 10 ** (db / 10)
    out = np.empty_like(db)
    for i, f in enumerate(freqs):
        band = (freqs >= f * 2 ** (-0.5 / fraction)) & (freqs <= f * 2 ** (0.5 / fraction))
        out[i] = 10 * np.log10(np.mean(power[band])) if np.any(band) else db[i]
    return out


def response(circuit, cabinet, knob=DEFAULT_KNOB):
    """Smoothed small-signal response (-40 dBFS sweep) of circuit and cabinet, in dB."""
    seconds, f1, f2 = 4.0, 15.0, 22000.0
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    k = seconds / math.log(f2 / f1)
    sweep = np.sin(2 * math.pi * f1 * k * (np.exp(t / k) - 1))
    x = np.concatenate([np.zeros(RATE // 4), 0.01 * sweep, np.zeros(RATE // 2)])
    y = circuit.run(x, knob)
    inverse = sweep[::-1] * np.exp(-t / k)
    h = fftconvolve(y, inverse)
    peak = int(np.argmax(np.abs(h)))
    ir = fftconvolve(h[max(0, peak - 4096): peak + 32768], cabinet)
    size = 1 << 17
    freqs = np.fft.rfftfreq(size, 1 / RATE)
    keep = (freqs > 20) & (freqs < 20000)
    spectrum = 20 * np.log10(np.abs(np.fft.rfft(ir, size)) + 1e-12)
    return freqs[keep], smooth(freqs[keep], spectrum[keep])


def voice_figures(freqs, db):
    body = np.mean(db[(freqs >= 150) & (freqs <= 800)])
    band = (freqs >= 1000) & (freqs <= 5000)
    i = np.argmax(np.where(band, db, -1e9))
    return db[i] - body, freqs[i], np.interp(82.0, freqs, db) - body


def harmonics(y, f0, top=24000.0):
    tail = y[-(1 << 16):]
    spectrum = np.abs(np.fft.rfft(tail * np.blackman(len(tail))))
    bin_hz = RATE / len(tail)
    levels = []
    for h in range(1, int(top / f0)):
        c = int(round(h * f0 / bin_hz))
        levels.append(math.sqrt(np.sum(spectrum[c - 4:c + 5] ** 2)))
    return levels


def loudness(y):
    """BS.1770 K-weighted level (ungated) at 48 kHz of the second half."""
    y = resample_poly(y, 1, 2)
    y = lfilter([1.53512485958697, -2.69169618940638, 1.19839281085285], [1.0, -1.69065929318241, 0.73248077421585], y)
    y = lfilter([1.0, -2.0, 1.0], [1.0, -1.99004745483398, 0.99007225036621], y)
    return -0.691 + 10 * math.log10(np.mean(y[len(y) // 2:] ** 2) + 1e-20)


def gain_table(circuit, cabinet, knobs=KNOBS):
    t = np.arange(int(1.2 * RATE)) / RATE
    sine = 10 ** (-12 / 20) * np.sin(2 * math.pi * 220.0 * t)
    rows = []
    for knob in knobs:
        y = fftconvolve(circuit.run(sine, knob), cabinet)[:len(sine)]
        levels = harmonics(y, 220.0)
        thd = 100 * math.sqrt(sum(v * v for v in levels[1:])) / levels[0]
        rows.append((knob, thd, 100 * levels[1] / levels[0], loudness(y)))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--renderer", default=os.path.join(REPO, "build", "tools", "circuits", "render_training"))
    parser.add_argument("--cabinet", default=os.path.join(REPO, "assets", "impulse_responses", "Gemel_IR_v5_EQv2_MatchedCab.wav"))
    args = parser.parse_args()
    if not os.path.exists(args.renderer):
        sys.exit("build the render_training target first (%s)" % args.renderer)
    cabinet = read_cabinet(args.cabinet)
    with tempfile.TemporaryDirectory() as workdir:
        circuit = Circuit(args.renderer, workdir)
        peak, at, low = voice_figures(*response(circuit, cabinet))
        print("knob %g: peak 1-5 kHz %+.1f dB at %.0f Hz re body; 82 Hz %+.1f dB re body" % (DEFAULT_KNOB, peak, at, low))
        rows = gain_table(circuit, cabinet)
    reference = dict((r[0], r[3]) for r in rows)[DEFAULT_KNOB]
    print("knob   THD %    H2 %   loudness re default (LU)")
    for knob, thd, h2, lufs in rows:
        print("%5.2f  %6.1f  %6.2f  %+6.1f" % (knob, thd, h2, lufs - reference))


if __name__ == "__main__":
    main()
