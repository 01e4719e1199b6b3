#!/usr/bin/python3
"""Makes the metronome's three pairs of click and accent sounds: 16-bit mono 44.1 kHz WAV files
of 9974 frames each (a sound followed by silence).

Set 1, "wood": two damped modes of a small wooden block over a short noise strike.
Set 2, "beep": a sine beep with a fast attack and an exponential decay (accent a fifth higher).
Set 3, "rim": a band-passed noise crack with a metallic ring, like a stick on a drum rim.

    make_metronome_sounds.py <output folder>
"""
import os
import sys

import numpy as np
from scipy import signal

from wavfile import write_wav

RATE = 44100
FRAMES = 9974


def envelope(t, attack, decay):
    return (1.0 - np.exp(-t / attack)) * np.exp(-t / decay)


def finish(sound, peak_db):
    fade = 400
    sound = sound.copy()
    sound[-fade:] *= np.linspace(1.0, 0.0, fade)
    return sound / np.max(np.abs(sound)) * 10.0 ** (peak_db / 20.0)


def wood(t, rng, accent):
    pitch = 1.32 if accent else 1.0
    modes = [(1150.0, 1.0, 0.018), (2780.0, 0.45, 0.009), (4650.0, 0.2, 0.004)]
    sound = sum(g * np.sin(2 * np.pi * f * pitch * t) * envelope(t, 0.0003, d) for f, g, d in modes)
    strike = rng.standard_normal(t.size) * np.exp(-t / 0.0015)
    sos = signal.butter(2, [1500, 8000], 'bandpass', fs=RATE, output='sos')
    return sound + 0.35 * signal.sosfilt(sos, strike)


def beep(t, rng, accent):
    f = 1320.0 if accent else 880.0
    tone = np.sin(2 * np.pi * f * t) + 0.12 * np.sin(2 * np.pi * 2 * f * t)
    return tone * envelope(t, 0.0008, 0.030)


def rim(t, rng, accent):
    crack = rng.standard_normal(t.size) * np.exp(-t / (0.004 if accent else 0.003))
    sos = signal.butter(2, [2000, 7000] if accent else [1600, 6000], 'bandpass', fs=RATE, output='sos')
    ring_f = 1850.0 if accent else 1450.0
    ring = 0.5 * np.sin(2 * np.pi * ring_f * t) * envelope(t, 0.0002, 0.025)
    ring += 0.25 * np.sin(2 * np.pi * ring_f * 2.41 * t) * envelope(t, 0.0002, 0.012)
    return signal.sosfilt(sos, crack) * 2.0 + ring


SETS = [wood, beep, rim]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    t = np.arange(FRAMES) / RATE
    for number, make in enumerate(SETS, start=1):
        for accent, suffix, peak in ((False, 'click', -4.0), (True, 'accent', -1.0)):
            rng = np.random.default_rng(100 * number + accent)
            sound = finish(make(t, rng, accent), peak)
            write_wav(os.path.join(folder, f'Metronome{number}_{suffix}.wav'), sound, RATE, 'pcm16')


if __name__ == '__main__':
    main()
