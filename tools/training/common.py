"""Shared helpers of the model trainers: paths, the reference renderer, the data sets and the
error measures. Every data set is rendered by tools/circuits (render_training) and cached as
raw float32 files under build/training-data/."""

import os
import subprocess

import numpy as np

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("TONEWICK_BUILD_DIR", os.path.join(REPO, "build"))
RENDERER = os.path.join(BUILD, "tools", "circuits", "render_training")
DATA_DIR = os.path.join(BUILD, "training-data")
MODELS_DIR = os.environ.get("TONEWICK_MODELS_DIR", os.path.join(REPO, "assets", "models"))

AMP_RATE = 96000
PEDAL_RATES = {44100: "Brightdrive_Pedal_v3_Gain02_EQv2_441.json",
               48000: "Brightdrive_Pedal_v3_Gain02_EQv2_48.json",
               88200: "Brightdrive_Pedal_v3_Gain02_EQv2_882.json",
               96000: "Brightdrive_Pedal_v3_Gain02_EQv2.json"}
AMP_FILES = {40: "Sable64_hs40.json", 32: "Sable64_perf32.json"}
SPEAKER_FILE = "Vorlex1_STN.json"
METRICS_FILE = os.path.join(MODELS_DIR, "model_metrics.json")

# The amplifier's knob 0..1 reaches the models as paramMin..paramMax of the edition.
PARAM_MIN, PARAM_MAX = 0.059, 0.929
KNOB_TEST_POINTS = [0.0, 0.25, 0.5, 0.75, 1.0]
PEDAL_INPUT_TRIM_DB = -4.8  # the pedal's default input gain, applied before its network

# Seeds of the three takes: training, validation (checkpoint choice) and held-out test.
TRAIN_SEED, VALID_SEED, TEST_SEED = 1, 2, 3
TRAIN_SECONDS, VALID_SECONDS, TEST_SECONDS = 60.0, 6.0, 10.0
# Tone bursts added to each amplifier training take (see tone_bursts).
TONE_SECONDS = 8.0


def knob_to_gain(knob):
    return PARAM_MIN + (PARAM_MAX - PARAM_MIN) * knob


def run_renderer(*args):
    if not os.path.exists(RENDERER):
        raise SystemExit(f"{RENDERER} is missing: build the render_training target first")
    subprocess.run([RENDERER, *map(str, args)], check=True)


def cached(name, make):
    """Returns the float32 array of build/training-data/<name>, rendering it on first use."""
    os.makedirs(DATA_DIR, exist_ok=True)
    path = os.path.join(DATA_DIR, name)
    if not os.path.exists(path):
        # Several trainers may render the same take at once: each into a file of its own.
        part = f"{path}.{os.getpid()}.part"
        make(part)
        os.replace(part, path)
    return np.fromfile(path, dtype=np.float32)


def guitar_di(rate, seed, seconds, phrase="mixed"):
    name = f"di_{phrase}_{rate}_{seed}_{seconds:g}.f32"
    return cached(name, lambda out: run_renderer("di", "--rate", rate, "--seconds", seconds, "--seed", seed,
                                                 "--phrase", phrase, "--out", out))


def tone_bursts(rate, seed, seconds):
    """Sine bursts, tone pairs and sweeps from 200 Hz to 16 kHz at up to full scale.

    A guitar's DI holds little above its pickup's resonance, but a host may feed the amplifier
    any signal: without loud high tones in training, the network meets them untrained, distorts
    them far more than the circuit does and folds its own high harmonics about 48 kHz into the
    audible band."""
    def make(path):
        rng = np.random.default_rng(seed)
        out = np.zeros(int(seconds * rate))
        position = int(0.05 * rate)
        while True:
            length = int(rng.uniform(0.08, 0.4) * rate)
            if position + length >= len(out):
                break
            t = np.arange(length) / rate
            level = 10 ** (rng.uniform(-36.0, 0.0) / 20)
            low, high = np.log(200.0), np.log(16000.0)
            kind = rng.integers(0, 5)
            if kind < 3:  # a steady tone
                burst = np.sin(2 * np.pi * np.exp(rng.uniform(low, high)) * t + rng.uniform(0, 2 * np.pi))
            elif kind == 3:  # two tones at once
                burst = 0.5 * sum(np.sin(2 * np.pi * np.exp(rng.uniform(low, high)) * t) for _ in range(2))
            else:  # an exponential sweep
                f0, f1 = np.exp(rng.uniform(low, high, 2))
                duration = length / rate
                k = np.log(f1 / f0) / duration
                burst = np.sin(2 * np.pi * f0 * (np.exp(k * t) - 1) / k)
            fade = min(int(0.005 * rate), length // 2)
            ramp = 0.5 - 0.5 * np.cos(np.pi * np.arange(fade) / fade)
            burst[:fade] *= ramp
            burst[length - fade:] *= ramp[::-1]
            out[position:position + length] = level * burst
            position += length + int(rng.uniform(0.02, 0.2) * rate)
        _save(path, out)
    return cached(f"tones_{rate}_{seed}_{seconds:g}.f32", make)


def _save(path, samples):
    np.asarray(samples, dtype=np.float32).tofile(path)


def amp_pair(seed, seconds, gain, phrase="mixed"):
    """(input, reference output) of the valve amplifier at the given "gain" value; phrase
    "tones" gives tone bursts instead of a guitar."""
    if phrase == "tones":
        di = tone_bursts(AMP_RATE, seed, seconds)
        di_name = os.path.join(DATA_DIR, f"tones_{AMP_RATE}_{seed}_{seconds:g}.f32")
    else:
        di = guitar_di(AMP_RATE, seed, seconds, phrase)
        di_name = os.path.join(DATA_DIR, f"di_{phrase}_{AMP_RATE}_{seed}_{seconds:g}.f32")
    out = cached(f"amp_{phrase}_{seed}_{seconds:g}_{gain:.5f}.f32",
                 lambda o: run_renderer("amp", "--rate", AMP_RATE, "--gain", f"{gain:.5f}", "--in", di_name, "--out", o))
    return di, out


def pedal_pair(rate, seed, seconds, phrase="mixed"):
    """(network input, reference output) of the overdrive pedal: the DI after the input trim."""
    di = guitar_di(rate, seed, seconds, phrase) * np.float32(10 ** (PEDAL_INPUT_TRIM_DB / 20))
    in_name = f"pedal_in_{phrase}_{rate}_{seed}_{seconds:g}.f32"
    x = cached(in_name, lambda o: _save(o, di))
    y = cached(f"pedal_out_{phrase}_{rate}_{seed}_{seconds:g}.f32",
               lambda o: run_renderer("pedal", "--rate", rate, "--in", os.path.join(DATA_DIR, in_name), "--out", o))
    return x, y


def speaker_reference(drive, rate, name):
    path_in = f"speaker_in_{name}.f32"
    cached(path_in, lambda o: _save(o, drive))
    return cached(f"speaker_out_{name}.f32",
                  lambda o: run_renderer("speaker", "--rate", rate, "--in", os.path.join(DATA_DIR, path_in), "--out", o))


def speaker_field(count, seed):
    flat = cached(f"speaker_field_{count}_{seed}.f32",
                  lambda o: run_renderer("speaker-field", "--count", count, "--seed", seed, "--out", o))
    return flat.reshape(-1, 3)


def pre_emphasis(x, coefficient=0.85):
    """First-order high-pass emphasis 1 - c z^-1 along the last axis (numpy or torch)."""
    return x[..., 1:] - coefficient * x[..., :-1]


def esr(reference, estimate):
    reference = np.asarray(reference, dtype=np.float64)
    estimate = np.asarray(estimate, dtype=np.float64)
    return float(np.sum((reference - estimate) ** 2) / max(np.sum(reference ** 2), 1e-30))
