"""The 32-bit float WAV files corvane-render writes, read from their bytes alone, with no audio
library, so that the checks can hold what other programs read against what a file holds.

    wav = float_wav.read(path)
    wav.rate, wav.channels, wav.samples   # samples: frames x channels, float32

RIFF and RF64 files are read; in RF64 the data chunk's size is the one in the ds64 chunk."""

import collections
import struct

import numpy

Chunk = collections.namedtuple("Chunk", "tag start size")  # start: where the chunk's body begins
FloatWav = collections.namedtuple("FloatWav", "rate channels samples")

WAVE_FORMAT_IEEE_FLOAT = 3
NO_SIZE = 0xFFFFFFFF  # RF64: the size is in the ds64 chunk


def chunks(data):
    """The chunks of a WAV file's bytes, in the file's order."""
    if data[:4] not in (b"RIFF", b"RF64") or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file")
    found, at, data_size = [], 12, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if tag == b"ds64" and data[:4] == b"RF64" and not found and size >= 24:
            data_size = struct.unpack_from("<Q", data, at + 16)[0]  # after the RIFF size
        if tag == b"data" and size == NO_SIZE and data_size is not None:
            size = data_size
        found.append(Chunk(tag, at + 8, size))
        at += 8 + size + (size & 1)
    return found


def read(path):
    """The sample rate, the channel count and the samples of the data chunk of a 32-bit float WAV
    file. Raises ValueError for any other file, or one whose data chunk is cut short."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        found = {c.tag: c for c in reversed(chunks(data))}  # the first of each kind
    except ValueError as e:
        raise ValueError("%s is %s" % (path, e)) from None
    fmt, body = found.get(b"fmt "), found.get(b"data")
    if fmt is None or fmt.size < 16 or body is None:
        raise ValueError("%s has no fmt chunk or no data chunk" % path)
    tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", data, fmt.start)
    if tag != WAVE_FORMAT_IEEE_FLOAT or bits != 32 or channels == 0:
        raise ValueError("%s is not 32-bit float (format %d, %d bits, %d channels)" % (path, tag, bits, channels))
    if body.start + body.size > len(data) or body.size % (4 * channels):
        raise ValueError("%s: the data chunk's %d bytes are not whole frames within the file" % (path, body.size))
    samples = numpy.frombuffer(data, dtype="<f4", count=body.size // 4, offset=body.start)
    return FloatWav(rate, channels, samples.reshape(-1, channels))
