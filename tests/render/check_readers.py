#!/usr/bin/python3
"""corvane-render's WAV files as other programs read them: `sox --i` and `soxi` describe them
without a warning, and libsndfile and scipy's wavfile reader (without a warning either) read back
exactly the samples the file's data chunk holds (a stereo render of the reverse gear, and one of
a mono input at 44.1 kHz).

    check_readers.py CORVANE_RENDER

Exit status 0 when every check passes, 1 otherwise."""

import ctypes
import os
import subprocess
import sys
import tempfile
import warnings

import numpy
from scipy.io import wavfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import float_wav  # noqa: E402  the samples of the data chunk, as the bytes say
import libsndfile  # noqa: E402

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL: " + message)


def read_with_libsndfile(path):
    sndfile = libsndfile.library()
    info = libsndfile.SfInfo()
    handle = sndfile.sf_open(path.encode(), libsndfile.READ, ctypes.byref(info))
    if not handle:
        raise RuntimeError("libsndfile cannot open %s: %s" % (path, sndfile.sf_strerror(None).decode()))
    samples = (ctypes.c_float * (info.frames * info.channels))()
    read = sndfile.sf_readf_float(handle, samples, info.frames)
    sndfile.sf_close(handle)
    check(read == info.frames, "libsndfile read %d of %d frames" % (read, info.frames))
    check(info.format == 0x010006, "libsndfile takes %s for format 0x%06x, not WAV float" % (path, info.format))
    return info.samplerate, numpy.array(samples, dtype=numpy.float32).reshape(-1, info.channels)


def main():
    render = sys.argv[1]
    scratch = tempfile.mkdtemp(prefix="corvane-readers-")
    renders = {
        "reverse.wav": ["--generate", "phrase", "--gear", "R", "--tempo", "100", "--tail", "2"],
        "mono-44k.wav": ["--generate", "burst", "--gear", "4", "--rate", "44100", "--tail", "1"],
    }

    for name, options in renders.items():
        path = os.path.join(scratch, name)
        made = subprocess.run([render] + options + ["-o", path], capture_output=True, text=True)
        check(made.returncode == 0, "%s: render failed: %s" % (name, made.stderr.strip()))
        if made.returncode:
            continue

        for program in (["sox", "--i"], ["soxi"]):
            said = subprocess.run(program + [path], capture_output=True, text=True)
            print("%s %s: exit %d, %r on standard error" % (" ".join(program), name, said.returncode, said.stderr))
            check(said.returncode == 0 and said.stderr.strip() == "",
                  "%s %s: exit %d, %r" % (" ".join(program), name, said.returncode, said.stderr.strip()))
            check("32-bit Floating Point PCM" in said.stdout, "%s %s: %r" % (" ".join(program), name, said.stdout))

        expected = float_wav.read(path).samples
        rate = 44100 if "44k" in name else 48000
        check(expected.shape[1] == 2 and abs(expected).max() > 0.1, "%s: %s samples" % (name, expected.shape))

        sf_rate, by_libsndfile = read_with_libsndfile(path)
        with warnings.catch_warnings(record=True) as said:
            warnings.simplefilter("always")
            scipy_rate, by_scipy = wavfile.read(path)
        check(not said, "%s: scipy warns %s" % (name, [str(w.message) for w in said]))
        for reader, got_rate, got in (("libsndfile", sf_rate, by_libsndfile), ("scipy", scipy_rate, by_scipy)):
            same = got.shape == expected.shape and got.dtype == numpy.float32 and numpy.array_equal(got, expected)
            print("%s reads %s: %d Hz, %s %s, %s" % (reader, name, got_rate, got.shape, got.dtype,
                                                    "sample for sample" if same else "DIFFERENT"))
            check(got_rate == rate, "%s: %s reads %d Hz" % (name, reader, got_rate))
            check(same, "%s: %s reads other samples than the file holds" % (name, reader))

    if failures:
        print("%d check(s) failed; the files are in %s" % (len(failures), scratch))
        return 1
    for name in os.listdir(scratch):
        os.remove(os.path.join(scratch, name))
    os.rmdir(scratch)
    print("sox, libsndfile and scipy read corvane-render's files without a word")
    return 0


if __name__ == "__main__":
    sys.exit(main())
