#!/usr/bin/env python3
"""Makes the demo DI clip: a few seconds of synthetic electric guitar as it leaves the jack
(no amplifier), for rendering through the plug-in when no recording is given.

Plucked strings by the Karplus-Strong method with a pick-position comb and a pickup low-pass,
played as a short rock riff: palm-muted chugs on the low E, a power-chord stab, a single-note
lick and a ringing chord. Seeded, so the same file comes out every time.

Usage: make_demo_di.py [output.wav]   (default: assets/demo/demo-di.wav beside this repository)
"""

import math
import os
import random
import struct
import sys
import wave

SAMPLE_RATE = 48000
SECONDS = 3.0
SEED = 20261216
PEAK_DBFS = -6.0

E2 = 82.41


def note(semitones_above_e2):
    return E2 * 2.0 ** (semitones_above_e2 / 12.0)


def pluck(rng, frequency, duration, velocity, muted=False, pick_position=0.18):
    """One plucked string: a noise burst circulating in a damped delay line."""
    period = SAMPLE_RATE / frequency
    length = int(period)
    fraction = period - length
    # Pick attack: noise shaped by a comb at the picking point (a pick near the bridge is brighter).
    burst = [rng.uniform(-1.0, 1.0) for _ in range(length)]
    offset = max(1, int(length * pick_position))
    line = [velocity * (burst[i] - burst[i - offset]) for i in range(length)]

    # A palm mute damps the string within a few hundred milliseconds and darkens it.
    loss = 0.975 if muted else 0.9965
    brightness = 0.35 if muted else 0.5
    out = []
    index = 0
    previous = 0.0
    for _ in range(int(duration * SAMPLE_RATE)):
        current = line[index]
        following = line[(index + 1) % length]
        # Two-point average (the string's loss filter) with a fractional-delay blend for tuning.
        averaged = loss * ((1.0 - brightness) * current + brightness * following)
        tuned = averaged + fraction * (previous - averaged) * 0.5
        previous = averaged
        line[index] = tuned
        out.append(current)
        index = (index + 1) % length
    return out


def pickup(samples, cutoff=4200.0):
    """A magnetic pickup and cable roll off the top: two one-pole low-passes."""
    coefficient = math.exp(-2.0 * math.pi * cutoff / SAMPLE_RATE)
    state1 = state2 = 0.0
    out = []
    for x in samples:
        state1 = (1.0 - coefficient) * x + coefficient * state1
        state2 = (1.0 - coefficient) * state1 + coefficient * state2
        out.append(state2)
    return out


def riff():
    """(start seconds, semitones above E2, duration, velocity, palm muted)."""
    events = []
    time = 0.0
    eighth = 0.15
    # Palm-muted chugs on the open low E.
    for velocity in (0.9, 0.7, 0.8, 0.7, 0.9, 0.7):
        events.append((time, 0, eighth * 1.2, velocity, True))
        time += eighth
    # Power chord stab: G5 (G2, D3, G3), strummed with a few milliseconds between strings.
    for i, interval in enumerate((3, 10, 15)):
        events.append((time + i * 0.008, interval, 0.45, 0.95, False))
    time += 0.45
    # Single-note lick on the D and G strings.
    for interval in (12, 15, 17, 15, 19):
        events.append((time, interval, eighth * 1.5, 0.85, False))
        time += eighth
    # Ringing E5 chord to finish.
    for i, interval in enumerate((0, 7, 12, 16)):
        events.append((time + i * 0.012, interval, SECONDS - time, 1.0, False))
    return events


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_output = os.path.join(here, "..", "..", "assets", "demo", "demo-di.wav")
    output = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else default_output)

    rng = random.Random(SEED)
    total = int(SECONDS * SAMPLE_RATE)
    mix = [0.0] * total

    for start, interval, duration, velocity, muted in riff():
        begin = int(start * SAMPLE_RATE)
        string = pluck(rng, note(interval), min(duration, SECONDS - start), velocity, muted)
        # Let go of the string at the end of the note with a short fade instead of a click.
        fade = min(len(string), int(0.02 * SAMPLE_RATE))
        for i in range(fade):
            string[len(string) - fade + i] *= 1.0 - i / fade
        for i, x in enumerate(string):
            if begin + i < total:
                mix[begin + i] += x

    signal = pickup(mix)
    # A little hum and hiss, as a real DI has.
    hum_level = 10.0 ** (-72.0 / 20.0)
    hiss_level = 10.0 ** (-84.0 / 20.0)
    signal = [x + hum_level * math.sin(2.0 * math.pi * 50.0 * i / SAMPLE_RATE) + hiss_level * rng.gauss(0.0, 1.0)
              for i, x in enumerate(signal)]

    peak = max(abs(x) for x in signal)
    gain = 10.0 ** (PEAK_DBFS / 20.0) / peak
    frames = b"".join(struct.pack("<h", max(-32768, min(32767, int(round(x * gain * 32767.0))))) for x in signal)

    os.makedirs(os.path.dirname(output), exist_ok=True)
    with wave.open(output, "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(SAMPLE_RATE)
        wav.writeframes(frames)

    print(f"Wrote {output}: {SECONDS} s, mono, {SAMPLE_RATE} Hz, 16-bit, peak {PEAK_DBFS} dBFS")


if __name__ == "__main__":
    main()
