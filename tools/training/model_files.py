"""The networks and their file formats.

Recurrent models (amplifier and pedal): one torch.nn.LSTM named "rec" and a torch.nn.Linear
named "lin"; the file holds a "model_data" header and the PyTorch "state_dict" of the two.
Speaker-drive network: dense 2-16 tanh, 16-16 tanh, 16-1, stored in the layered JSON format
("in_shape", "layers" with kernels as one row per input)."""

import json
import os

import torch
from torch import nn


class RecurrentModel(nn.Module):
    """LSTM and dense output. While training, the audio input is multiplied by audio_scale and
    the output by output_scale (so the network learns in well-scaled units); the file stores
    the weights with both folded in, so the plain layers give the same output."""

    def __init__(self, input_size, hidden_size, audio_scale=1.0, output_scale=1.0):
        super().__init__()
        self.rec = nn.LSTM(input_size, hidden_size, batch_first=True)
        self.lin = nn.Linear(hidden_size, 1)
        self.audio_scale = audio_scale
        self.output_scale = output_scale

    def forward(self, x, state=None):
        if self.audio_scale != 1.0:
            x = torch.cat([x[..., :1] * self.audio_scale, x[..., 1:]], dim=-1)
        h, state = self.rec(x, state)
        return self.lin(h)[..., 0] * self.output_scale, state

    def folded_state_dict(self):
        sd = {key: value.detach().clone() for key, value in self.state_dict().items()}
        sd["rec.weight_ih_l0"][:, 0] *= self.audio_scale
        sd["lin.weight"] *= self.output_scale
        sd["lin.bias"] *= self.output_scale
        return sd


class SpeakerNetwork(nn.Module):
    def __init__(self, width=16):
        super().__init__()
        self.layers = nn.ModuleList([nn.Linear(2, width), nn.Linear(width, width), nn.Linear(width, 1)])

    def forward(self, x):
        for i, layer in enumerate(self.layers):
            x = layer(x)
            if i < len(self.layers) - 1:
                x = torch.tanh(x)
        return x[..., 0]


def _tolist(t):
    return t.detach().to(torch.float32).tolist()


def _write(path, document, indent=None):
    """Writes beside the file and renames it into place: the build may compile the models in
    while a trainer runs, and must never see half a file."""
    text = json.dumps(document, indent=indent)
    with open(path + ".part", "w", encoding="utf-8") as f:
        f.write(text)
        f.write("\n")
    os.replace(path + ".part", path)


def recurrent_state_dict(model):
    sd = model.folded_state_dict()
    return {key: _tolist(sd[key]) for key in
            ["rec.weight_ih_l0", "rec.weight_hh_l0", "rec.bias_ih_l0", "rec.bias_hh_l0", "lin.weight", "lin.bias"]}


def write_amp_file(model, path):
    header = {
        "input_size": model.rec.input_size,
        "model": "SimpleRNN",
        "skip": 0,
        "output_size": 1,
        "unit_type": "LSTM",
        "num_layers": 1,
        "hidden_size": model.rec.hidden_size,
        "bias_fl": True,
        "sample_rate": 96000,
        "parameters": ["gain"],
    }
    _write(path, {"model_data": header, "state_dict": recurrent_state_dict(model)})


def write_pedal_file(model, path, sample_rate):
    header = {
        "input_size": 1,
        "model": "SimpleRNN",
        "skip": 0,
        "output_size": 1,
        "unit_type": "LSTM",
        "num_layers": 1,
        "hidden_size": model.rec.hidden_size,
        "bias_fl": True,
        "sample_rate": sample_rate,
    }
    _write(path, {"model_data": header, "state_dict": recurrent_state_dict(model)})


def read_recurrent_file(path):
    with open(path, encoding="utf-8") as f:
        document = json.load(f)
    sd = document.get("state_dict", document)
    weight_ih = torch.tensor(sd["rec.weight_ih_l0"], dtype=torch.float32)
    model = RecurrentModel(weight_ih.shape[1], weight_ih.shape[0] // 4)
    model.load_state_dict({key: torch.tensor(value, dtype=torch.float32) for key, value in sd.items()})
    return model, document.get("model_data", {})


def write_speaker_file(network, path):
    layers = []
    for i, layer in enumerate(network.layers):
        last = i == len(network.layers) - 1
        layers.append({
            "type": "dense",
            "activation": "" if last else "tanh",
            "shape": [None, layer.out_features],
            "weights": [_tolist(layer.weight.t()), _tolist(layer.bias)],
        })
    _write(path, {"in_shape": [None, 2], "layers": layers}, indent=2)


def read_speaker_file(path):
    with open(path, encoding="utf-8") as f:
        document = json.load(f)
    network = SpeakerNetwork(document["layers"][0]["shape"][1])
    with torch.no_grad():
        for layer, entry in zip(network.layers, document["layers"]):
            kernel, bias = entry["weights"]
            layer.weight.copy_(torch.tensor(kernel, dtype=torch.float32).t())
            layer.bias.copy_(torch.tensor(bias, dtype=torch.float32))
    return network
