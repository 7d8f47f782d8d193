#!/usr/bin/python3
"""corvane-render built for Windows, run under Wine, against the Linux build's corvane-render:
the same sung phrase through every gear must come out the same to within -90 dB of its peak
(the two C runtimes' maths may differ in the last bits; anything more is a fault), and bad input
must give the same one-line errors and exit codes.

    check_render.py LINUX_RENDER WINDOWS_RENDER WINE_RUN [WINE_RUN_ARGUMENTS...]

Exit status 0 when every check passes, 1 otherwise."""

import math
import os
import struct
import subprocess
import sys
import tempfile

LIMIT_DB = -90.0

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL: " + message)


def read_float_wav(path):
    """Sample rate, channel count and the interleaved samples of a 32-bit float WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("%s is not a WAV file" % path)
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif chunk == b"data":
            samples = struct.unpack("<%df" % (len(body) // 4), body)
        at += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] != 3 or fmt[5] != 32:
        raise ValueError("%s is not 32-bit float" % path)
    return fmt[2], fmt[1], samples


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    linux, windows, wine = sys.argv[1], sys.argv[2], sys.argv[3:]
    scratch = tempfile.mkdtemp(prefix="corvane-render-windows-")

    def run_linux(args):
        return subprocess.run([linux] + args, capture_output=True, text=True, cwd=scratch)

    def run_windows(args):
        return subprocess.run(wine + [windows] + args, capture_output=True, text=True, cwd=scratch)

    for gear in ["N", "1", "2", "3", "4", "5", "R"]:
        options = ["--generate", "phrase", "--gear", gear, "--tempo", "100", "--blend", "70", "--tail", "4"]
        mine = os.path.join(scratch, "linux-%s.wav" % gear)
        theirs = os.path.join(scratch, "windows-%s.wav" % gear)
        a = run_linux(options + ["-o", mine])
        b = run_windows(options + ["-o", windows_path(theirs)])
        check(a.returncode == 0, "gear %s: Linux render failed: %s" % (gear, a.stderr.strip()))
        check(b.returncode == 0, "gear %s: Windows render failed: %s" % (gear, b.stderr.strip()))
        if a.returncode or b.returncode:
            continue

        rate_a, channels_a, x = read_float_wav(mine)
        rate_b, channels_b, y = read_float_wav(theirs)
        check((rate_a, channels_a, len(x)) == (rate_b, channels_b, len(y)),
              "gear %s: %d Hz x %d x %d samples on Linux, %d Hz x %d x %d on Windows"
              % (gear, rate_a, channels_a, len(x), rate_b, channels_b, len(y)))
        peak = max(abs(v) for v in x)
        difference = max(abs(p - q) for p, q in zip(x, y))
        level = 20 * math.log10(difference / peak) if difference > 0 else float("-inf")
        print("gear %s: peak %.4f, largest difference %.3g (%s dB)" % (gear, peak, difference, "%.1f" % level))
        check(peak > 0.1, "gear %s: the render is silent" % gear)
        check(level <= LIMIT_DB, "gear %s: the renders differ by %.1f dB of the peak" % (gear, level))

    # Bad input: the same one line and exit code on both systems (paths in each system's own form).
    missing = os.path.join(scratch, "missing.wav")
    junk = os.path.join(scratch, "junk.wav")
    with open(junk, "w") as f:
        f.write("this is not audio")
    out = os.path.join(scratch, "never.wav")
    cases = [
        ([missing, "-o", out], [windows_path(missing), "-o", windows_path(out)]),
        ([junk, "-o", out], [windows_path(junk), "-o", windows_path(out)]),
        (["--generate", "impulse", "-o", out, "--gear", "6"], None),
        (["--generate", "impulse", "-o", out, "--blend", "100.5"], None),
        (["--generate", "impulse", "-o", out, "--tempo", "-120"], None),
        (["--generate", "impulse", "-o", out, "--automate", "0:3,1:Q"], None),
        (["--generate", "noise", "-o", out], None),
        (["--generate", "impulse"], None),
        (["--frobnicate"], None),
    ]
    for linux_args, windows_args in cases:
        windows_args = windows_args or [windows_path(a) if a == out else a for a in linux_args]
        a = run_linux(linux_args)
        b = run_windows(windows_args)
        said_linux = a.stderr.strip()
        said_windows = b.stderr.strip().replace(windows_path(scratch), scratch).replace("\\", "/")
        print("%s -> %d: %s" % (" ".join(linux_args[:4]), a.returncode, said_linux))
        check(a.returncode != 0 and a.returncode == b.returncode,
              "%s: exit %d on Linux, %d on Windows" % (linux_args, a.returncode, b.returncode))
        check(said_linux.count("\n") == 0 and said_linux.startswith("corvane-render: "),
              "%s: not one line on Linux: %r" % (linux_args, said_linux))
        check(said_windows == said_linux, "%s: Windows says %r, Linux %r" % (linux_args, b.stderr.strip(), said_linux))
        check(not os.path.exists(out), "%s: an output was written" % linux_args)

    version_linux, version_windows = run_linux(["--version"]), run_windows(["--version"])
    check(version_windows.stdout.strip() == version_linux.stdout.strip() != "",
          "versions: %r on Windows, %r on Linux" % (version_windows.stdout, version_linux.stdout))

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("corvane-render gives the same on Windows as on Linux")
    return 0


if __name__ == "__main__":
    sys.exit(main())
