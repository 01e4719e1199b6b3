#!/usr/bin/env python3
"""Writes the reference fixtures of the neural-network library's tests with PyTorch.

Each fixture is a small network with random weights, stored in the file format the product
reads, plus "test_input" (one row of inputs per time step) and "test_output" (PyTorch's output
for every step):
  - lstm_*.json: {"model_data", "state_dict"} as the amplifier model files (an nn.LSTM "rec" and
    an nn.Linear "lin"); "delay" > 1 marks a network run with its recurrent state fed back from
    that many steps earlier, computed here with nn.LSTMCell.
  - drive_network.json: the layered dense format (dense 2-16 tanh, 16-16 tanh, 16-1).

Run with Debian's python3-torch:  OMP_NUM_THREADS=1 /usr/bin/python3 make_fixtures.py [out_dir]
"""
import json
import math
import os
import sys

import torch

NUM_STEPS = 100


def test_signal(num_inputs, generator):
    """Audio-like input 0 (a swept sine that reaches saturation, plus noise); a slowly moving
    conditioning value on input 1."""
    t = torch.arange(NUM_STEPS, dtype=torch.float64)
    audio = 1.5 * torch.sin(2 * math.pi * (0.01 + 0.0004 * t) * t) * torch.linspace(0.2, 1.0, NUM_STEPS)
    audio = audio + 0.05 * torch.randn(NUM_STEPS, generator=generator, dtype=torch.float64)
    columns = [audio]
    if num_inputs > 1:
        columns.append(0.3 + 0.4 * torch.sin(2 * math.pi * t / NUM_STEPS))
    return torch.stack(columns, dim=1).float()


def lstm_fixture(name, num_inputs, hidden, delay, seed):
    generator = torch.Generator().manual_seed(seed)
    torch.manual_seed(seed)
    rec = torch.nn.LSTM(num_inputs, hidden, batch_first=True)
    lin = torch.nn.Linear(hidden, 1)
    # Larger than PyTorch's initial weights, so that gates saturate and the output swings widely,
    # as in a trained amplifier model.
    with torch.no_grad():
        for parameter in rec.parameters():
            parameter.mul_(2.5)
        lin.weight.mul_(4.0)
    x = test_signal(num_inputs, generator)

    with torch.no_grad():
        if delay == 1:
            h, _ = rec(x.unsqueeze(0))
            y = lin(h[0])[:, 0]
        # The same network stepped by hand: checks the cell against nn.LSTM, and gives the
        # delayed-feedback reference.
        cell = torch.nn.LSTMCell(num_inputs, hidden)
        cell.weight_ih.copy_(rec.weight_ih_l0)
        cell.weight_hh.copy_(rec.weight_hh_l0)
        cell.bias_ih.copy_(rec.bias_ih_l0)
        cell.bias_hh.copy_(rec.bias_hh_l0)
        zero = torch.zeros(1, hidden)
        history = []
        outputs = []
        for step in range(NUM_STEPS):
            h_prev, c_prev = history[step - delay] if step >= delay else (zero, zero)
            h, c = cell(x[step:step + 1], (h_prev, c_prev))
            history.append((h, c))
            outputs.append(lin(h)[0, 0])
        stepped = torch.stack(outputs)
        if delay == 1:
            assert torch.allclose(stepped, y, atol=1e-6), "LSTMCell disagrees with nn.LSTM"
        y = stepped

    state_dict = {"rec." + k: v.tolist() for k, v in rec.state_dict().items()}
    state_dict.update({"lin." + k: v.tolist() for k, v in lin.state_dict().items()})
    return name, {
        "model_data": {
            "model": "SimpleRNN", "input_size": num_inputs, "skip": 0, "output_size": 1,
            "unit_type": "LSTM", "num_layers": 1, "hidden_size": hidden, "bias_fl": True,
            "sample_rate": 96000, "parameters": ["gain"] if num_inputs > 1 else [],
        },
        "state_dict": state_dict,
        "delay": delay,
        "test_input": x.tolist(),
        "test_output": y.tolist(),
    }


def drive_fixture(seed):
    generator = torch.Generator().manual_seed(seed)
    torch.manual_seed(seed)
    net = torch.nn.Sequential(
        torch.nn.Linear(2, 16), torch.nn.Tanh(),
        torch.nn.Linear(16, 16), torch.nn.Tanh(),
        torch.nn.Linear(16, 1))
    # Larger first-layer weights so that the tanh layers saturate on loud input.
    with torch.no_grad():
        net[0].weight.mul_(3.0)
    x = torch.stack([test_signal(1, generator)[:, 0],
                     0.5 * torch.randn(NUM_STEPS, generator=generator)], dim=1)
    with torch.no_grad():
        y = net(x)[:, 0]

    layers = []
    for linear, activation in ((net[0], "tanh"), (net[2], "tanh"), (net[4], "")):
        layers.append({
            "type": "dense",
            "activation": activation,
            "shape": [None, linear.out_features],
            "weights": [linear.weight.t().tolist(), linear.bias.tolist()],  # kernel: one row per input
        })
    return "drive_network.json", {
        "in_shape": [None, 2],
        "layers": layers,
        "test_input": x.tolist(),
        "test_output": y.tolist(),
    }


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "neural_net", "fixtures")
    os.makedirs(out_dir, exist_ok=True)
    fixtures = [
        lstm_fixture("lstm_1in_6units.json", 1, 6, 1, seed=101),
        lstm_fixture("lstm_2in_20units.json", 2, 20, 1, seed=202),
        lstm_fixture("lstm_1in_12units_delay3.json", 1, 12, 3, seed=303),
        drive_fixture(seed=404),
    ]
    for name, content in fixtures:
        with open(os.path.join(out_dir, name), "w") as f:
            json.dump(content, f, separators=(",", ":"))
            f.write("\n")
        print("wrote", name)


if __name__ == "__main__":
    main()
