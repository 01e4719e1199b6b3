#!/usr/bin/python3
"""Trains one recurrent model against its reference circuit and writes its model file.

  train_recurrent.py amp --hidden 40 --steps 6000
  train_recurrent.py pedal --rate 48000 --steps 3000 [--init other_pedal.json]

Loss: error-to-signal ratio of the pre-emphasised output. Truncated back-propagation: each
sequence starts with a warm-up that only sets the recurrent state, then runs several chunks,
one Adam step per chunk with the state carried over. The validation take decides which
checkpoint is kept; the file is rewritten whenever validation improves, so a usable file
exists from the first validation on."""

import argparse
import math
import os
import sys
import time

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from model_files import RecurrentModel, read_recurrent_file, write_amp_file, write_pedal_file  # noqa: E402


class Takes:
    """Input and target arrays of one take; the amplifier's takes hold one target per gain."""

    def __init__(self, inputs, targets, gains):
        self.inputs = inputs      # [takes, samples]
        self.targets = targets    # [takes, samples]
        self.gains = gains        # [takes] or None
        # Quiet takes (the amplifier at low gain) weigh as much in the loss as loud ones.
        rms = np.sqrt(np.mean(targets.astype(np.float64) ** 2, axis=1))
        self.weights = (rms.mean() / np.maximum(rms, 1e-6)) ** 2

    def batch(self, indices, starts, length):
        """Inputs [batch, length, 1 or 2], targets [batch, length] and loss weights [batch, 1]."""
        x = np.stack([self.inputs[i, s:s + length] for i, s in zip(indices, starts)])
        y = np.stack([self.targets[i, s:s + length] for i, s in zip(indices, starts)])
        x = torch.from_numpy(x)[..., None]
        weights = torch.tensor(self.weights[list(indices)], dtype=torch.float32)[:, None]
        if self.gains is not None:
            g = torch.tensor([self.gains[i] for i in indices], dtype=torch.float32)
            x = torch.cat([x, g[:, None, None].expand(-1, length, 1)], dim=-1)
        return x, torch.from_numpy(y), weights


def amp_takes(seed, seconds, gains, tone_seconds=0.0):
    """One take per gain: the guitar, then (for training) the tone bursts at the same gain."""
    pairs = [common.amp_pair(seed, seconds, g) for g in gains]
    if tone_seconds > 0:
        tones = [common.amp_pair(seed, tone_seconds, g, phrase="tones") for g in gains]
        pairs = [(np.concatenate([p[0], q[0]]), np.concatenate([p[1], q[1]])) for p, q in zip(pairs, tones)]
    return Takes(np.stack([p[0] for p in pairs]), np.stack([p[1] for p in pairs]), list(gains))


def pedal_takes(rate, seed, seconds):
    x, y = common.pedal_pair(rate, seed, seconds)
    return Takes(x[None, :], y[None, :], None)


def scales(takes):
    """Input scale that brings firm playing to about unit level, and the targets' level."""
    loud_input = np.percentile(np.abs(takes.inputs), 99.5)
    return 0.5 / loud_input, float(np.sqrt(np.mean(takes.targets.astype(np.float64) ** 2)))


def esr_loss(y, t, weights):
    y, t = common.pre_emphasis(y), common.pre_emphasis(t)
    return torch.sum(weights * (t - y) ** 2) / (torch.sum(weights * t ** 2) + 1e-10)


def evaluate(model, takes, windows=8, seconds=0.4, rate=96000):
    """Plain and pre-emphasised error-to-signal ratio of every take, over evenly spaced windows
    run side by side (a recurrent network runs step by step, so one long take is slow). Each
    window starts from rest; its first 2000 samples only settle the state."""
    skip = 2000
    length = skip + int(seconds * rate)
    num_takes = len(takes.inputs)
    starts = np.linspace(0, takes.inputs.shape[1] - length, windows).astype(int)
    indices = [i for i in range(num_takes) for _ in starts]
    with torch.no_grad():
        x, t, _ = takes.batch(indices, list(starts) * num_takes, length)
        y, _ = model(x)
    t = t[:, skip:].numpy().reshape(num_takes, -1)
    y = y[:, skip:].numpy().reshape(num_takes, -1)
    plain = [common.esr(t[i], y[i]) for i in range(num_takes)]
    emphasised = [common.esr(common.pre_emphasis(t[i]), common.pre_emphasis(y[i])) for i in range(num_takes)]
    return plain, emphasised


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=["amp", "pedal"])
    parser.add_argument("--hidden", type=int, default=None)
    parser.add_argument("--rate", type=int, default=96000)
    parser.add_argument("--steps", type=int, default=3000)
    parser.add_argument("--minutes", type=float, default=1e9, help="stop early after this long")
    parser.add_argument("--batch", type=int, default=128)
    parser.add_argument("--chunk", type=int, default=256)
    parser.add_argument("--chunks", type=int, default=16)
    parser.add_argument("--warmup", type=int, default=1024)
    parser.add_argument("--lr", type=float, default=6e-3)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--init", help="start from the weights of this model file")
    parser.add_argument("--tone-seconds", type=float, default=common.TONE_SECONDS,
                        help="seconds of tone bursts added to each amplifier training take")
    parser.add_argument("--validate-every", type=int, default=400)
    parser.add_argument("--out", help="model file to write (default: its place under assets/models)")
    args = parser.parse_args()

    torch.set_num_threads(1)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)

    if args.kind == "amp":
        hidden = args.hidden or 40
        train_gains = np.linspace(common.PARAM_MIN, common.PARAM_MAX, 13)
        train = amp_takes(common.TRAIN_SEED, common.TRAIN_SECONDS, train_gains, args.tone_seconds)
        valid = amp_takes(common.VALID_SEED, common.VALID_SECONDS,
                          [common.knob_to_gain(k) for k in common.KNOB_TEST_POINTS])
        out = args.out or os.path.join(common.MODELS_DIR, common.AMP_FILES[hidden])
        model = RecurrentModel(2, hidden, *scales(train))
        write = lambda m: write_amp_file(m, out)  # noqa: E731
    else:
        hidden = args.hidden or 12
        train = pedal_takes(args.rate, common.TRAIN_SEED, common.TRAIN_SECONDS)
        valid = pedal_takes(args.rate, common.VALID_SEED, common.VALID_SECONDS)
        out = args.out or os.path.join(common.MODELS_DIR, common.PEDAL_RATES[args.rate])
        model = RecurrentModel(1, hidden, *scales(train))
        write = lambda m: write_pedal_file(m, out, args.rate)  # noqa: E731

    if args.init:
        # The file holds folded weights: unfold them into this model's scaling.
        initial, _ = read_recurrent_file(args.init)
        sd = initial.state_dict()
        sd["rec.weight_ih_l0"][:, 0] /= model.audio_scale
        sd["lin.weight"] /= model.output_scale
        sd["lin.bias"] /= model.output_scale
        model.load_state_dict(sd)

    optimiser = torch.optim.Adam(model.parameters(), lr=args.lr)
    sequence = args.warmup + args.chunk * args.chunks
    num_samples = train.inputs.shape[1]
    best = math.inf
    started = time.time()
    name = os.path.basename(out)

    for step in range(args.steps):
        if step % args.chunks == 0:
            takes = rng.integers(0, len(train.inputs), args.batch)
            starts = rng.integers(0, num_samples - sequence, args.batch)
            x, t, weights = train.batch(takes, starts, sequence)
            with torch.no_grad():
                _, state = model(x[:, :args.warmup])
            position = args.warmup

        # Cosine decay, down to 5 % of the initial rate, over the planned steps or the time
        # allowed, whichever runs out first.
        progress = min(1.0, max(step / args.steps, (time.time() - started) / (args.minutes * 60)))
        lr = args.lr * (0.05 + 0.95 * 0.5 * (1 + math.cos(math.pi * progress)))
        for group in optimiser.param_groups:
            group["lr"] = lr

        y, state = model(x[:, position:position + args.chunk], state)
        loss = esr_loss(y, t[:, position:position + args.chunk], weights)
        optimiser.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        optimiser.step()
        state = tuple(s.detach() for s in state)
        position += args.chunk

        last = step == args.steps - 1 or (time.time() - started) > args.minutes * 60
        if (step + 1) % args.validate_every == 0 or last:
            plain, emphasised = evaluate(model, valid, rate=args.rate)
            score = max(plain) + max(emphasised)
            improved = score < best
            if improved:
                best = score
                write(model)
            print(f"{name} step {step + 1} loss {loss.item():.4f} lr {lr:.2e} valid ESR "
                  f"{' '.join(f'{v:.4f}' for v in plain)} | pre-emph {' '.join(f'{v:.4f}' for v in emphasised)}"
                  f"{' *' if improved else ''} ({time.time() - started:.0f} s)", flush=True)
        if last:
            break


if __name__ == "__main__":
    main()
