#!/usr/bin/python3
"""Measures the built plug-in's non-harmonic lines: sines from 1 to 8 kHz at -6 dBFS through the
whole chain (reverbs, room, vibrato, pedal and gate off, the default knob and cabinet) at 44.1 and
48 kHz, through the render tool.

For each tone prints the largest line between 20 Hz and 20 kHz that is not a harmonic of it, in
dB re the fundamental, and where it lies. A harmonic folded about the host's Nyquist frequency
counts as a non-harmonic line: it is one to the ear.

Usage: tools/measure/chain_lines.py [--build build] [--bundle <.vst3>] [--set "Id=value" ...]
"""
import argparse
import math
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import chain_voice  # noqa: E402  (the render tool's WAV exchange)

FREQUENCIES = [1000.0, 1499.0, 2999.0, 3999.0, 4999.0, 5999.0, 6999.0, 7919.0]
RATES = [44100, 48000]
FFT_SIZE = 1 << 16


def worst_line(y, f0, rate):
    tail = y[-FFT_SIZE:]
    n = np.arange(FFT_SIZE)
    x = 2 * math.pi * n / (FFT_SIZE - 1)
    window = 0.35875 - 0.48829 * np.cos(x) + 0.14128 * np.cos(2 * x) - 0.01168 * np.cos(3 * x)
    spectrum = np.abs(np.fft.rfft(tail * window))
    freqs = np.fft.rfftfreq(FFT_SIZE, 1 / rate)
    guard = 8 * rate / FFT_SIZE
    fundamental = spectrum[np.abs(freqs - f0) <= 3 * rate / FFT_SIZE].max()
    candidates = (freqs >= 20) & (freqs <= 20000)
    for k in range(1, int(rate / 2 / f0) + 1):
        candidates &= np.abs(freqs - k * f0) > guard
    i = int(np.argmax(np.where(candidates, spectrum, 0)))
    return 20 * math.log10(spectrum[i] / fundamental), freqs[i]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--bundle", help="VST3 bundle (default: the build's)")
    parser.add_argument("--render", help="render tool (default: the build's)")
    parser.add_argument("--set", action="append", default=[], help="extra host parameter setting")
    args = parser.parse_args()
    tool = args.render or os.path.join(args.build, "tools", "render", "tonewick-render")
    bundle = args.bundle or os.path.join(args.build, "product", "TonewickGemel_artefacts", "Release", "VST3",
                                         "Tonewick - Gemel.vst3")
    if not os.path.exists(tool) or not os.path.exists(bundle):
        sys.exit("build the render tool and the plug-in first (%s, %s)" % (tool, bundle))

    chain_voice.OFF = chain_voice.OFF + args.set
    print("tone Hz   " + "   ".join("%-24s" % ("%g kHz: worst line" % (r / 1000)) for r in RATES))
    with tempfile.TemporaryDirectory() as workdir:
        for f0 in FREQUENCIES:
            cells = []
            for rate in RATES:
                chain_voice.RATE = rate
                t = np.arange(FFT_SIZE + int(0.5 * rate)) / rate
                x = 10 ** (-6 / 20) * np.sin(2 * math.pi * f0 * t)
                y = chain_voice.render(tool, bundle, x, chain_voice.DEFAULT_KNOB, workdir, "tone")
                level, at = worst_line(y, f0, rate)
                cells.append("%6.1f dBc at %7.0f Hz" % (level, at))
            print("%7.0f   %s" % (f0, "   ".join("%-24s" % c for c in cells)))


if __name__ == "__main__":
    main()
