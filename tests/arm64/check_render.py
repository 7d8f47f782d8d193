#!/usr/bin/python3
"""corvane-render built for aarch64, run under qemu-user, against the x86-64 build's: the same sung
phrase through every gear, in Send, and with gear changes over time, must come out the same bit
for bit (the engine's arithmetic is the same on both; anything else is a fault), and bad input must
give the same one-line errors and exit codes.

    check_render.py X86_64_RENDER AARCH64_RENDER EMULATOR [EMULATOR_ARGUMENTS...]

Exit status 0 when every check passes, 1 otherwise."""

import math
import os
import shutil
import subprocess
import sys
import tempfile

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import float_wav  # noqa: E402

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL: " + message)


def float_samples(path):
    """The samples of a 32-bit float WAV file as written by corvane-render, interleaved."""
    return float_wav.read(path).samples.ravel().astype(numpy.float64)


def main():
    x86, arm, emulator = sys.argv[1], sys.argv[2], sys.argv[3:]
    scratch = tempfile.mkdtemp(prefix="corvane-render-arm64-")

    def run(program, args):
        command = ([program] if program == x86 else emulator + [program]) + args
        return subprocess.run(command, capture_output=True, text=True, cwd=scratch)

    phrase = ["--generate", "phrase", "--tempo", "100", "--blend", "70", "--tail", "4"]
    cases = [("gear " + g, phrase + ["--gear", g]) for g in ["N", "1", "2", "3", "4", "5", "R"]]
    cases += [("gear 4 send", phrase + ["--gear", "4", "--mode", "send"]),
              ("automated at 96 kHz, block 37", ["--generate", "phrase", "--rate", "96000", "--block", "37",
                                                 "--automate", "0:3,0.8:R,1.6:5,2.1:N,2.5:2", "--tail", "3"])]
    for name, options in cases:
        mine, theirs = os.path.join(scratch, "x86_64.wav"), os.path.join(scratch, "aarch64.wav")
        a, b = run(x86, options + ["-o", mine]), run(arm, options + ["-o", theirs])
        check(a.returncode == 0, "%s: x86-64 render failed: %s" % (name, a.stderr.strip()))
        check(b.returncode == 0, "%s: aarch64 render failed: %s" % (name, b.stderr.strip()))
        if a.returncode or b.returncode:
            continue
        x, y = float_samples(mine), float_samples(theirs)
        peak = numpy.abs(x).max()
        check(peak > 0.1, "%s: the render is silent" % name)
        if len(x) != len(y):
            check(False, "%s: %d samples on x86-64, %d on aarch64" % (name, len(x), len(y)))
            continue
        differing = numpy.count_nonzero(x != y)
        largest = numpy.abs(x - y).max()
        level = "%.1f dB" % (20 * math.log10(largest / peak)) if largest > 0 else "none"
        print("%s: peak %.4f, %d of %d samples differ, largest difference %s" % (name, peak, differing, len(x), level))
        check(differing == 0, "%s: %d samples differ (largest %s of the peak)" % (name, differing, level))

    junk = os.path.join(scratch, "junk.wav")
    with open(junk, "w") as f:
        f.write("this is not audio")
    out = os.path.join(scratch, "never.wav")
    for args in [[os.path.join(scratch, "missing.wav"), "-o", out], [junk, "-o", out],
                 ["--generate", "impulse", "-o", out, "--gear", "6"], ["--frobnicate"]]:
        a, b = run(x86, args), run(arm, args)
        print("%s -> %d: %s" % (" ".join(args[:4]), a.returncode, a.stderr.strip()))
        check(a.returncode != 0 and a.returncode == b.returncode,
              "%s: exit %d on x86-64, %d on aarch64" % (args, a.returncode, b.returncode))
        check(a.stderr == b.stderr, "%s: aarch64 says %r, x86-64 %r" % (args, b.stderr, a.stderr))
        check(not os.path.exists(out), "%s: an output was written" % args)

    a, b = run(x86, ["--version"]), run(arm, ["--version"])
    check(a.stdout.strip() == b.stdout.strip() != "", "versions: %r on aarch64, %r on x86-64" % (b.stdout, a.stdout))

    if failures:
        print("%d check(s) failed; the files are in %s" % (len(failures), scratch))
        return 1
    shutil.rmtree(scratch)
    print("corvane-render gives the same on aarch64 as on x86-64, bit for bit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
