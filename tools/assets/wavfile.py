"""Minimal RIFF WAVE writer with exact control of the sample format (PCM 16/24-bit, IEEE float 32)."""
import struct

import numpy as np


def write_wav(path, samples, rate, fmt):
    """samples: float array shaped (frames,) or (frames, channels) in -1..1; fmt: 'pcm16', 'pcm24' or 'float32'."""
    data = np.asarray(samples, dtype=np.float64)
    if data.ndim == 1:
        data = data[:, None]
    frames, channels = data.shape

    if fmt == 'pcm16':
        ints = np.clip(np.round(data * 32767.0), -32768, 32767).astype('<i2')
        payload, bits, tag = ints.tobytes(), 16, 1
    elif fmt == 'pcm24':
        ints = np.clip(np.round(data * 8388607.0), -8388608, 8388607).astype('<i4')
        raw = ints.reshape(-1).view(np.uint8).reshape(-1, 4)[:, :3]
        payload, bits, tag = raw.tobytes(), 24, 1
    elif fmt == 'float32':
        payload, bits, tag = data.astype('<f4').tobytes(), 32, 3
    else:
        raise ValueError(fmt)

    block_align = channels * bits // 8
    fmt_chunk = struct.pack('<HHIIHH', tag, channels, rate, rate * block_align, block_align, bits)
    if tag != 1:  # non-PCM formats carry the (empty) extension size
        fmt_chunk += struct.pack('<H', 0)
    chunks = b'fmt ' + struct.pack('<I', len(fmt_chunk)) + fmt_chunk
    if tag == 3:  # non-PCM data carries a fact chunk with the frame count
        chunks += b'fact' + struct.pack('<II', 4, frames)
    chunks += b'data' + struct.pack('<I', len(payload)) + payload
    if len(payload) % 2:
        chunks += b'\0'
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 4 + len(chunks)) + b'WAVE' + chunks)
