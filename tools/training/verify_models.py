#!/usr/bin/python3
"""Checks every committed model file against its reference circuit on held-out audio (a take
the trainers never saw), checks that the amplifier models fold no audible lines from loud high
tones and that the speaker-drive recursion stays bounded, writes the
figures to assets/models/model_metrics.json and draws the palm-muted riff picture.

Exit status 1 when a model misses its bound."""

import json
import os
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from model_files import read_recurrent_file, read_speaker_file  # noqa: E402

sys.path.insert(0, os.path.join(common.REPO, "tools", "measure"))
from chain_lines import worst_line  # noqa: E402  (the chain measurement's line finder)

BOUNDS = {"Sable64_hs40.json": 0.02, "Sable64_perf32.json": 0.04}
# Full gain saturates hardest and is the hardest to match: the main model may miss it by more.
FULL_GAIN_BOUNDS = {"Sable64_hs40.json": 0.03, "Sable64_perf32.json": 0.04}


def amp_bound(file_name, case):
    return FULL_GAIN_BOUNDS[file_name] if case == "knob 1" else BOUNDS[file_name]
# Sines at -6 dBFS (what the plug-in's input gives the amplifier at its default settings): the
# largest line in the audible band that is no harmonic of the tone, in dB re the tone.
TONE_FREQUENCIES = [1000.0, 2999.0, 4999.0, 6999.0, 7919.0]
TONE_LEVEL = 0.5
# The performance model, with fewer cells, may fold a little more, as it may miss the circuit by more.
TONE_LINE_BOUNDS_DB = {"Sable64_hs40.json": -50.0, "Sable64_perf32.json": -45.0}
PEDAL_BOUND = 0.02
SPEAKER_BOUND = 0.02
HOST_RATES = [44100, 48000, 88200, 96000, 176400, 192000]
SETTLE = 2000  # samples at the start of a take where model and reference both leave rest
EXCERPT_SECONDS = 4  # the C++ check runs the first seconds of the held-out take only


def run_recurrent(model, x):
    with torch.no_grad():
        y, _ = model(torch.from_numpy(np.ascontiguousarray(x, dtype=np.float32)))
    return y.numpy()


def pair_esr(reference, estimate):
    return (common.esr(reference[SETTLE:], estimate[SETTLE:]),
            common.esr(common.pre_emphasis(reference[SETTLE:]), common.pre_emphasis(estimate[SETTLE:])))


def excerpt_esr(reference, estimate, rate):
    n = EXCERPT_SECONDS * rate
    return round(common.esr(reference[SETTLE:n], estimate[SETTLE:n]), 5)


def check_amp(file_name):
    model, header = read_recurrent_file(os.path.join(common.MODELS_DIR, file_name))
    gains = [common.knob_to_gain(k) for k in common.KNOB_TEST_POINTS]
    pairs = [common.amp_pair(common.TEST_SEED, common.TEST_SECONDS, g) for g in gains]
    x = np.stack([np.stack([p[0], np.full_like(p[0], g)], axis=-1) for p, g in zip(pairs, gains)])
    y = run_recurrent(model, x)
    result = {}
    for knob, (_, reference), estimate in zip(common.KNOB_TEST_POINTS, pairs, y):
        plain, emphasised = pair_esr(reference, estimate)
        result[f"knob {knob:g}"] = {"esr": round(plain, 5), "esr_pre_emphasised": round(emphasised, 5),
                                    "esr_first_4s": excerpt_esr(reference, estimate, common.AMP_RATE)}
    return result


def check_tone_lines(file_name):
    """The worst folded line of loud sines at every test knob position."""
    model, _ = read_recurrent_file(os.path.join(common.MODELS_DIR, file_name))
    cases = [(knob, f0) for knob in common.KNOB_TEST_POINTS for f0 in TONE_FREQUENCIES]
    t = np.arange(int(1.2 * common.AMP_RATE)) / common.AMP_RATE
    x = np.stack([np.stack([TONE_LEVEL * np.sin(2 * np.pi * f0 * t), np.full_like(t, common.knob_to_gain(knob))], axis=-1)
                  for knob, f0 in cases]).astype(np.float32)
    y = run_recurrent(model, x)
    worst = max(((*worst_line(out, f0, common.AMP_RATE), knob, f0) for (knob, f0), out in zip(cases, y)))
    level, at, knob, f0 = worst
    return {"worst line dBc": round(level, 1), "where": f"{f0:g} Hz at knob {knob:g}: line at {at:.0f} Hz"}


def check_pedal(rate, file_name):
    model, header = read_recurrent_file(os.path.join(common.MODELS_DIR, file_name))
    x, reference = common.pedal_pair(rate, common.TEST_SEED, common.TEST_SECONDS)
    estimate = run_recurrent(model, x[None, :, None])[0]
    plain, emphasised = pair_esr(reference, estimate)
    return {"esr": round(plain, 5), "esr_pre_emphasised": round(emphasised, 5),
            "esr_first_4s": excerpt_esr(reference, estimate, rate)}


class SpeakerDrive:
    """The drive's per-sample recursion, in single precision as the plug-in runs it, for
    several independent streams side by side."""

    def __init__(self, network):
        self.layers = [(layer.weight.detach().numpy().astype(np.float32), layer.bias.detach().numpy().astype(np.float32))
                       for layer in network.layers]
        t = np.float32(np.tan(np.float32(0.42 * np.pi)))
        self.b0 = np.float32(t / (1 + t))
        self.a1 = np.float32((t - 1) / (t + 1))

    def run(self, drive, step):
        """drive: [streams, samples]; step: 96000 / rate per stream. Returns the states."""
        streams, samples = drive.shape
        step = np.asarray(step, dtype=np.float32)
        s = np.zeros(streams, np.float32)
        z = np.zeros(streams, np.float32)
        out = np.empty_like(drive, dtype=np.float32)
        (w1, b1), (w2, b2), (w3, b3) = self.layers
        for i in range(samples):
            h = np.tanh(w1[:, 0][None, :] * drive[:, i, None] + w1[:, 1][None, :] * s[:, None] + b1)
            h = np.tanh(h @ w2.T + b2)
            y = (h @ w3.T + b3)[:, 0]
            u = s + step * y
            s = self.b0 * u + z
            z = self.b0 * u - self.a1 * s
            out[:, i] = s
        return out


def check_speaker():
    network = read_speaker_file(os.path.join(common.MODELS_DIR, common.SPEAKER_FILE))
    drive = SpeakerDrive(network)
    result = {}

    # Match: the amplifier's reference output at knob 0.5 after its make-up gain, through the
    # drive's default 20 dB, at the rates where the state equation is integrated most coarsely.
    for rate in [96000, 48000, 44100]:
        di = common.guitar_di(rate, common.TEST_SEED, 4.0)
        name = f"di_mixed_{rate}_{common.TEST_SEED}_4.f32"
        amp = common.cached(f"amp_rate{rate}_test_half.f32", lambda o: common.run_renderer(
            "amp", "--rate", rate, "--gain", common.knob_to_gain(0.5), "--in", os.path.join(common.DATA_DIR, name), "--out", o))
        x = (amp * np.float32(1.8188763 * 10.0)).astype(np.float32)
        reference = common.speaker_reference(x, rate, f"test_{rate}")
        estimate = drive.run(x[None, :], [96000.0 / rate])[0]
        plain, emphasised = pair_esr(reference, estimate)
        result[f"{rate} Hz"] = {"esr": round(plain, 5), "esr_pre_emphasised": round(emphasised, 5)}

    # Bounded: 10 s of full-scale noise at every host rate, at the drive's input (x 10 after
    # its 20 dB) and at a level far beyond.
    rng = np.random.default_rng(5)
    bounded = {}
    for rate in HOST_RATES:
        n = int(10 * rate)
        noise = rng.uniform(-1.0, 1.0, (2, n)).astype(np.float32) * np.array([[10.0], [1000.0]], np.float32)
        states = drive.run(noise, [96000.0 / rate] * 2)
        bounded[f"{rate} Hz"] = {"finite": bool(np.all(np.isfinite(states))),
                                 "max abs state": round(float(np.max(np.abs(states))), 4)}
    result["full-scale noise, 10 s"] = bounded
    return result


def draw_palm_muted_riff(path):
    """Reference and main model for a palm-muted riff at knob 0.75: the whole riff and a
    40 ms close-up, reference in dark grey, model in orange."""
    from PIL import Image, ImageDraw

    model, _ = read_recurrent_file(os.path.join(common.MODELS_DIR, common.AMP_FILES[40]))
    gain = common.knob_to_gain(0.75)
    x, reference = common.amp_pair(common.TEST_SEED + 10, 3.0, gain, phrase="palm-muted")
    estimate = run_recurrent(model, np.stack([x, np.full_like(x, gain)], axis=-1)[None])[0]

    width, height, margin = 1400, 720, 40
    image = Image.new("RGB", (width, height), "white")
    draw = ImageDraw.Draw(image)
    peak = float(np.max(np.abs(reference))) * 1.1

    def trace(signal, box, colour):
        left, top, right, bottom = box
        columns = right - left
        per_column = len(signal) / columns
        mid, half = (top + bottom) / 2, (bottom - top) / 2
        if per_column > 2:  # envelope: min and max per pixel column
            for c in range(columns):
                part = signal[int(c * per_column):max(int((c + 1) * per_column), int(c * per_column) + 1)]
                draw.line([(left + c, mid - half * part.max() / peak), (left + c, mid - half * part.min() / peak)], fill=colour)
        else:
            points = [(left + i / per_column, mid - half * v / peak) for i, v in enumerate(signal)]
            draw.line(points, fill=colour, width=2)

    whole = (margin, margin + 20, width - margin, 360)
    start = int(np.argmax(np.abs(reference[48000:])) + 48000 - 0.01 * 96000)
    close = (margin, 420, width - margin, height - margin)
    for box in (whole, close):
        draw.rectangle(box, outline=(200, 200, 200))
    trace(reference, whole, (60, 60, 60))
    trace(estimate, whole, (235, 120, 20))
    segment = slice(start, start + int(0.04 * 96000))
    trace(reference[segment], close, (60, 60, 60))
    trace(estimate[segment], close, (235, 120, 20))
    plain, _ = pair_esr(reference, estimate)
    draw.text((margin, 12), f"Palm-muted riff, amplifier knob 0.75: reference circuit (grey) and Sable64_hs40 (orange), "
                            f"ESR {plain:.4f}", fill="black")
    draw.text((margin, 395), "40 ms close-up", fill="black")
    image.save(path)


def results_table(metrics):
    """The figures as the Markdown section that closes tools/README.md."""
    lines = ["Error-to-signal ratio (ESR) against the reference circuit on the held-out take "
             f"({metrics['held-out take']}), plain and with the training's pre-emphasis, "
             "after the first 2000 samples. Written by `training/verify_models.py`.", "",
             "| model | case | ESR | pre-emphasised | bound |", "|---|---|---|---|---|"]
    for file_name, entry in metrics["models"].items():
        results = entry["results"]
        rows = results.items() if "esr" not in results else [("its training rate", results)]
        for case, values in rows:
            if "esr" in values:
                bound = entry.get("full-gain bound", entry["bound"]) if case == "knob 1" else entry["bound"]
                lines.append(f"| {file_name} | {case} | {values['esr']:.4f} | {values['esr_pre_emphasised']:.4f} "
                             f"| < {bound} |")
        if "loud high tones" in entry:
            tones = entry["loud high tones"]
            lines.append(f"| {file_name} | sines of 1 to 8 kHz at -6 dBFS: worst non-harmonic line "
                         f"({tones['where']}) | {tones['worst line dBc']} dBc | | < {TONE_LINE_BOUNDS_DB[file_name]:g} dBc |")
        for case, values in results.get("full-scale noise, 10 s", {}).items():
            lines.append(f"| {file_name} | 10 s of noise at 10 and 1000 times full scale, {case} | "
                         f"finite: {values['finite']}, largest state {values['max abs state']} | | bounded |")
    return "\n".join(lines) + "\n"


def update_readme(metrics):
    path = os.path.join(common.REPO, "tools", "README.md")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    heading = "## Results on held-out audio\n"
    start = text.index(heading) + len(heading)
    # Only this section is rewritten: the sections after it stay as they are.
    following = text.find("\n## ", start)
    rest = text[following:] if following >= 0 else ""
    text = text[:start] + "\n" + results_table(metrics) + rest
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    torch.set_num_threads(1)
    metrics = {"held-out take": f"seed {common.TEST_SEED}, {common.TEST_SECONDS:g} s", "models": {}}
    failures = []
    for hidden, file_name in common.AMP_FILES.items():
        result = check_amp(file_name)
        metrics["models"][file_name] = {"bound": BOUNDS[file_name], "full-gain bound": FULL_GAIN_BOUNDS[file_name],
                                        "results": result}
        failures += [f"{file_name} {k}" for k, v in result.items() if v["esr"] >= amp_bound(file_name, k)]
        tones = check_tone_lines(file_name)
        metrics["models"][file_name]["loud high tones"] = tones
        if tones["worst line dBc"] >= TONE_LINE_BOUNDS_DB[file_name]:
            failures.append(f"{file_name} loud high tones")
        print(file_name, json.dumps(result), json.dumps(tones), flush=True)
    for rate, file_name in common.PEDAL_RATES.items():
        result = check_pedal(rate, file_name)
        metrics["models"][file_name] = {"bound": PEDAL_BOUND, "results": result}
        if result["esr"] >= PEDAL_BOUND:
            failures.append(file_name)
        print(file_name, json.dumps(result), flush=True)
    result = check_speaker()
    metrics["models"][common.SPEAKER_FILE] = {"bound": SPEAKER_BOUND, "results": result}
    failures += [f"{common.SPEAKER_FILE} {k}" for k, v in result.items() if "esr" in v and v["esr"] >= SPEAKER_BOUND]
    failures += [f"{common.SPEAKER_FILE} unbounded at {k}" for k, v in result["full-scale noise, 10 s"].items()
                 if not v["finite"] or v["max abs state"] > 10.0]
    print(common.SPEAKER_FILE, json.dumps(result), flush=True)

    with open(common.METRICS_FILE, "w", encoding="utf-8") as f:
        json.dump(metrics, f, indent=2)
        f.write("\n")
    update_readme(metrics)
    draw_palm_muted_riff(os.path.join(os.path.dirname(os.path.abspath(__file__)), "palm_muted_riff.png"))

    if failures:
        print("Outside the bounds:", ", ".join(failures))
        sys.exit(1)
    print("All models within their bounds.")


if __name__ == "__main__":
    main()
