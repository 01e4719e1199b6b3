#!/usr/bin/python3
"""Makes the product's impulse responses.

Three guitar-cabinet responses, each the minimum-phase response of a designed magnitude curve
shaped like a close-miked guitar speaker (high-pass near 80 Hz, a low cabinet resonance, a
mid-range dip, a presence region, cone break-up ripple and a steep roll-off above ~5 kHz),
shortened with a fade so they decay within a few tens of milliseconds; and one stereo room
response: sparse early reflections, then two decorrelated noise tails that decay exponentially,
faster at high frequencies.

    make_impulse_responses.py <output folder>
"""
import os
import sys

import numpy as np
from scipy import signal

from wavfile import write_wav

FFT_SIZE = 1 << 16


def butter_magnitude(freqs, cutoff, order, kind, rate):
    b, a = signal.butter(order, cutoff, btype=kind, fs=rate)
    _, h = signal.freqz(b, a, worN=freqs, fs=rate)
    return np.abs(h)


def peak_db(freqs, centre, gain_db, q):
    """Magnitude in dB of a bell of the given centre, gain and Q (log-frequency Gaussian shape)."""
    octaves = np.log2(np.maximum(freqs, 1.0) / centre)
    width = 1.0 / (q * 2.0)
    return gain_db * np.exp(-0.5 * (octaves / width) ** 2)


def shelf_db(freqs, corner, gain_db, low=True):
    x = np.log2(np.maximum(freqs, 1.0) / corner) * 3.0
    s = 1.0 / (1.0 + np.exp(x if low else -x))
    return gain_db * s


def minimum_phase(magnitude):
    """Minimum-phase impulse response of a one-sided magnitude (length FFT_SIZE/2 + 1)."""
    log_mag = np.log(np.maximum(magnitude, 1e-7))
    cepstrum = np.fft.irfft(log_mag, FFT_SIZE)
    fold = np.zeros(FFT_SIZE)
    fold[0] = cepstrum[0]
    fold[1:FFT_SIZE // 2] = 2.0 * cepstrum[1:FFT_SIZE // 2]
    fold[FFT_SIZE // 2] = cepstrum[FFT_SIZE // 2]
    return np.fft.irfft(np.exp(np.fft.rfft(fold)), FFT_SIZE)


def cabinet(rate, frames, voice, seed):
    freqs = np.fft.rfftfreq(FFT_SIZE, 1.0 / rate)
    freqs[0] = 1.0
    rng = np.random.default_rng(seed)

    db = (peak_db(freqs, voice['resonance'], voice['resonance_db'], 1.6)
          + shelf_db(freqs, voice['low_shelf_hz'], voice['low_shelf_db'], low=True)
          + peak_db(freqs, voice['dip_hz'], voice['dip_db'], 0.9)
          + peak_db(freqs, voice['presence_hz'], voice['presence_db'], 1.3))

    # Cone break-up: a few narrow peaks and notches between 1 and 5 kHz.
    for _ in range(voice['ripples']):
        centre = 1000.0 * 2.0 ** rng.uniform(0.0, 2.3)
        db += peak_db(freqs, centre, rng.uniform(-4.0, 3.0), rng.uniform(3.0, 7.0))

    magnitude = 10.0 ** (db / 20.0)
    magnitude *= butter_magnitude(freqs, voice['high_pass_hz'], 4, 'highpass', rate)
    magnitude *= butter_magnitude(freqs, voice['low_pass_hz'], 8, 'lowpass', rate)
    magnitude[0] = 0.0

    response = minimum_phase(magnitude)[:frames]

    # A short decay: an exponential envelope and a half-cosine fade over the last fifth.
    t = np.arange(frames) / rate
    response *= np.exp(-t / voice['decay_s'])
    fade = frames // 5
    response[-fade:] *= 0.5 * (1.0 + np.cos(np.linspace(0.0, np.pi, fade)))

    # Mic distance: a few samples of silence before the wavefront.
    lead = int(round(0.00008 * rate))
    response = np.concatenate([np.zeros(lead), response[:frames - lead]])
    return response / np.max(np.abs(response)) * 0.89


CABINETS = {
    # A closed 2x12 at the centre of the cone: tight low end, forward upper mids.
    'Gemel_IR_v5_EQv2_MatchedCab.wav': dict(
        rate=96000, frames=19200, fmt='float32', seed=5,
        voice=dict(high_pass_hz=80, resonance=112, resonance_db=5.0, low_shelf_hz=160, low_shelf_db=1.0,
                   dip_hz=550, dip_db=-3.5, presence_hz=2700, presence_db=5.0, ripples=7,
                   low_pass_hz=5200, decay_s=0.018)),
    # An open-back 1x12 off axis: lighter bass, a nasal mid hump, earlier top roll-off.
    'Gemel_Alt_Cab.wav': dict(
        rate=48000, frames=8192, fmt='pcm24', seed=7,
        voice=dict(high_pass_hz=85, resonance=125, resonance_db=5.0, low_shelf_hz=140, low_shelf_db=-2.0,
                   dip_hz=380, dip_db=-2.0, presence_hz=1500, presence_db=5.5, ripples=9,
                   low_pass_hz=4600, decay_s=0.012)),
    # A large closed 4x12: deeper resonance and more low end, scooped mids.
    'Gemel_IR_v4_EQv3_BigCab.wav': dict(
        rate=96000, frames=19200, fmt='pcm24', seed=11,
        voice=dict(high_pass_hz=62, resonance=88, resonance_db=6.0, low_shelf_hz=220, low_shelf_db=3.0,
                   dip_hz=700, dip_db=-5.0, presence_hz=3200, presence_db=4.0, ripples=6,
                   low_pass_hz=4900, decay_s=0.024)),
}


def room(rate=96000, frames=100800, seed=2024):
    rng = np.random.default_rng(seed)
    t = np.arange(frames) / rate
    out = np.zeros((frames, 2))

    # Early reflections: walls, floor and ceiling of a mid-sized room, 1 to 70 ms.
    for channel in range(2):
        times = np.sort(rng.uniform(0.001, 0.070, 24))
        times[0] = 0.001 + 0.0007 * channel
        for k, when in enumerate(times):
            index = int(when * rate)
            gain = 0.75 * (0.93 ** k) * rng.choice([-1.0, 1.0]) * rng.uniform(0.6, 1.0)
            out[index, channel] += gain

    # Late tail: independent noise per channel (decorrelated), split into bands that decay
    # at their own rates (RT60 longer in the lows than in the highs).
    bands = [(None, 250, 0.95), (250, 1200, 0.80), (1200, 4000, 0.60), (4000, None, 0.35)]
    onset = np.clip((t - 0.012) / 0.030, 0.0, 1.0) ** 2
    for channel in range(2):
        noise = rng.standard_normal(frames)
        tail = np.zeros(frames)
        for low, high, rt60 in bands:
            if low is None:
                sos = signal.butter(4, high, 'lowpass', fs=rate, output='sos')
            elif high is None:
                sos = signal.butter(4, low, 'highpass', fs=rate, output='sos')
            else:
                sos = signal.butter(4, [low, high], 'bandpass', fs=rate, output='sos')
            tail += signal.sosfilt(sos, noise) * np.exp(-6.9078 * t / rt60)
        out[:, channel] += 0.11 * tail * onset

    # A guitar room: roll off rumble and air.
    sos = signal.butter(2, [110, 9000], 'bandpass', fs=rate, output='sos')
    out = signal.sosfilt(sos, out, axis=0)
    fade = rate // 20
    out[-fade:] *= np.linspace(1.0, 0.0, fade)[:, None]
    return out / np.max(np.abs(out)) * 0.7


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, setup in CABINETS.items():
        response = cabinet(setup['rate'], setup['frames'], setup['voice'], setup['seed'])
        write_wav(os.path.join(folder, name), response, setup['rate'], setup['fmt'])
    write_wav(os.path.join(folder, 'Amb_Ribbonet_EQv2_IR.wav'), room(), 96000, 'float32')


if __name__ == '__main__':
    main()
