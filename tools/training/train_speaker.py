#!/usr/bin/python3
"""Trains the speaker-drive network and writes its file.

The drive runs, per sample at host rate fs, with r = 96000 / fs:
    y = network(x, s);  u = s + r * y;  s = lowpass(u)
so the network is the right-hand side of the loudspeaker's state equation, in state change per
96 kHz sample. It is fitted to that field, sampled by the reference (tools/circuits) over the
drives and excursions the drive meets plus a margin beyond, where the field pulls the state
back: outside the fitted region the recursion must still return, not drift."""

import argparse
import math
import os
import sys
import time

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from model_files import SpeakerNetwork, write_speaker_file  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--steps", type=int, default=20000)
    parser.add_argument("--batch", type=int, default=4096)
    parser.add_argument("--lr", type=float, default=3e-3)
    parser.add_argument("--seed", type=int, default=11)
    parser.add_argument("--out", default=os.path.join(common.MODELS_DIR, common.SPEAKER_FILE))
    args = parser.parse_args()

    torch.set_num_threads(1)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)

    train = torch.from_numpy(common.speaker_field(1_000_000, 21))
    valid = torch.from_numpy(common.speaker_field(100_000, 22))
    scale = float(train[:, 2].abs().max())

    network = SpeakerNetwork()
    optimiser = torch.optim.Adam(network.parameters(), lr=args.lr)
    best = math.inf
    started = time.time()
    for step in range(args.steps):
        lr = args.lr * (0.02 + 0.98 * 0.5 * (1 + math.cos(math.pi * step / args.steps)))
        for group in optimiser.param_groups:
            group["lr"] = lr
        rows = torch.from_numpy(rng.integers(0, len(train), args.batch))
        batch = train[rows]
        loss = torch.mean(((network(batch[:, :2]) - batch[:, 2]) / scale) ** 2)
        optimiser.zero_grad()
        loss.backward()
        optimiser.step()

        if (step + 1) % 1000 == 0 or step == args.steps - 1:
            with torch.no_grad():
                error = network(valid[:, :2]) - valid[:, 2]
                rms = float(torch.sqrt(torch.mean(error ** 2)))
                relative = rms / float(torch.sqrt(torch.mean(valid[:, 2] ** 2)))
            improved = relative < best
            if improved:
                best = relative
                write_speaker_file(network, args.out)
            print(f"speaker step {step + 1} loss {loss.item():.2e} valid rms error {rms:.2e} "
                  f"(relative {relative:.4f}){' *' if improved else ''} ({time.time() - started:.0f} s)", flush=True)


if __name__ == "__main__":
    main()
