#!/usr/bin/python3
"""corvane-render built for Windows, run under Wine, against the Linux build's corvane-render:
the same sung phrase through every gear must come out the same to within -90 dB of its peak
(the two C runtimes' maths may differ in the last bits; anything more is a fault), so must a FLAC
and an Ogg Vorbis file read as input (both systems read what the other reads), and bad input
must give the same one-line errors and exit codes, and the same warnings. Paths with characters
outside ASCII (a user called Håkan Юзер, a file called "voix é.wav") must reach the program whole,
as input, as output and in its messages: Windows hands main() its arguments in the ANSI code page.

The FLAC and Ogg Vorbis inputs are written from a Linux render with Debian's libsndfile (the
Linux build's set-up installs it), so neither build's own codec code made them.

    check_render.py LINUX_RENDER WINDOWS_RENDER WINE_RUN [WINE_RUN_ARGUMENTS...]

Exit status 0 when every check passes, 1 otherwise."""

import ctypes
import math
import os
import shutil
import subprocess
import sys
import tempfile

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import float_wav  # noqa: E402
import libsndfile  # noqa: E402

LIMIT_DB = -90.0

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL: " + message)


def read_float_wav(path):
    """Sample rate, channel count and the interleaved samples of a 32-bit float WAV file."""
    wav = float_wav.read(path)
    return wav.rate, wav.channels, wav.samples.ravel().astype(numpy.float64)


SF_FORMATS = {  # libsndfile's major and minor format codes
    "wav": 0x010000 | 0x0003,    # WAV, 24-bit PCM
    "flac": 0x170000 | 0x0003,   # FLAC, 24-bit
    "ogg": 0x200000 | 0x0060,    # Ogg Vorbis
}


def write_with_libsndfile(path, rate, channels, samples):
    """Writes interleaved float samples (within -1..1) to PATH in the format its extension names."""
    sndfile = libsndfile.library()
    info = libsndfile.SfInfo(0, rate, channels, SF_FORMATS[path.rsplit(".", 1)[1]], 0, 0)
    handle = sndfile.sf_open(path.encode(), libsndfile.WRITE, ctypes.byref(info))
    if not handle:
        raise RuntimeError("libsndfile cannot write %s: %s" % (path, sndfile.sf_strerror(None).decode()))
    frames = len(samples) // channels
    floats = numpy.ascontiguousarray(samples, dtype=numpy.float32)
    written = sndfile.sf_writef_float(handle, floats.ctypes.data_as(ctypes.POINTER(ctypes.c_float)), frames)
    sndfile.sf_close(handle)
    if written != frames:
        raise RuntimeError("libsndfile wrote %d of %d frames to %s" % (written, frames, path))


def largest_difference(x, y):
    """The largest difference of two renders' samples, over the samples both have."""
    n = min(len(x), len(y))
    return numpy.abs(x[:n] - y[:n]).max()


def difference_db(x, y, peak):
    """The largest difference of two renders, in dB of the first one's peak."""
    difference = largest_difference(x, y)
    return 20 * math.log10(difference / peak) if difference > 0 else float("-inf")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    linux, windows, wine = sys.argv[1], sys.argv[2], sys.argv[3:]
    scratch = tempfile.mkdtemp(prefix="corvane-render-windows-")

    # Both programs write their messages in UTF-8, whatever the locale this script runs in.
    def run_linux(args):
        return subprocess.run([linux] + args, capture_output=True, encoding="utf-8", errors="replace", cwd=scratch)

    # Wine turns the Unix arguments into the Windows command line in the locale's character set:
    # a UTF-8 one, as a user's desktop has (under the C locale every "é" would arrive mangled).
    windows_env = dict(os.environ, LC_ALL="C.UTF-8")

    def run_windows(args):
        return subprocess.run(wine + [windows] + args, capture_output=True, encoding="utf-8", errors="replace", cwd=scratch,
                              env=windows_env)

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
        peak = numpy.abs(x).max()
        difference = largest_difference(x, y)
        level = 20 * math.log10(difference / peak) if difference > 0 else float("-inf")
        print("gear %s: peak %.4f, largest difference %.3g (%s dB)" % (gear, peak, difference, "%.1f" % level))
        check(peak > 0.1, "gear %s: the render is silent" % gear)
        check(level <= LIMIT_DB, "gear %s: the renders differ by %.1f dB of the peak" % (gear, level))

    # Compressed input: the Linux render through gear 3, at half scale, as FLAC, as Ogg Vorbis and as
    # 24-bit WAV (the samples the FLAC file holds), rendered through gear 2 on both systems.
    source = os.path.join(scratch, "linux-3.wav")
    if os.path.exists(source):
        rate, channels, samples = read_float_wav(source)
        samples = samples * (0.5 / numpy.abs(samples).max())
        inputs = {}
        for kind in ["wav", "flac", "ogg"]:
            inputs[kind] = os.path.join(scratch, "echoes.%s" % kind)
            write_with_libsndfile(inputs[kind], rate, channels, samples)

        options = ["--gear", "2", "--tempo", "100", "--blend", "70", "--tail", "2"]
        renders = {}
        for kind in ["wav", "flac", "ogg"]:
            mine = os.path.join(scratch, "linux-from-%s.wav" % kind)
            theirs = os.path.join(scratch, "windows-from-%s.wav" % kind)
            a = run_linux([inputs[kind]] + options + ["-o", mine])
            b = run_windows([windows_path(inputs[kind])] + options + ["-o", windows_path(theirs)])
            check(a.returncode == 0, "%s input: Linux render failed: %s" % (kind, a.stderr.strip()))
            check(b.returncode == 0, "%s input: Windows render failed: %s" % (kind, b.stderr.strip()))
            if a.returncode or b.returncode:
                continue
            renders[kind] = read_float_wav(mine), read_float_wav(theirs)

        expected = (rate, 2, len(samples) + 2 * rate * 2)  # the input and the 2 s tail, in stereo
        for kind, ((rate_a, channels_a, x), (rate_b, channels_b, y)) in renders.items():
            check((rate_a, channels_a, len(x)) == (rate_b, channels_b, len(y)) == expected,
                  "%s input: %d Hz x %d x %d samples on Linux, %d Hz x %d x %d on Windows, %d Hz x %d x %d expected"
                  % ((kind, rate_a, channels_a, len(x), rate_b, channels_b, len(y)) + expected))
            peak = numpy.abs(x).max()
            level = difference_db(x, y, peak)
            print("%s input: peak %.4f, largest difference %.1f dB" % (kind, peak, level))
            check(peak > 0.1, "%s input: the render is silent" % kind)
            check(level <= LIMIT_DB, "%s input: the renders differ by %.1f dB of the peak" % (kind, level))
        if "wav" in renders and "flac" in renders:
            # FLAC is lossless: read on Linux it is the 24-bit WAV's audio.
            x, y = renders["wav"][0][2], renders["flac"][0][2]
            level = difference_db(x, y, numpy.abs(x).max())
            check(len(x) == len(y) and level <= LIMIT_DB,
                  "FLAC and WAV input differ on Linux by %.1f dB (%d and %d samples)" % (level, len(y), len(x)))

    # Paths outside ASCII, for the input and the output: both systems render the same file.
    home = os.path.join(scratch, "Håkan Юзер")
    os.mkdir(home)
    if os.path.exists(source):
        voice = os.path.join(home, "voix é.wav")
        shutil.copyfile(source, voice)
        mine, theirs = os.path.join(home, "linux ü.wav"), os.path.join(home, "sortie ü.wav")
        options = ["--gear", "4", "--tempo", "100", "--tail", "1"]
        a = run_linux([voice] + options + ["-o", mine])
        b = run_windows([windows_path(voice)] + options + ["-o", windows_path(theirs)])
        check(a.returncode == 0, "non-ASCII paths: Linux render failed: %s" % a.stderr.strip())
        check(b.returncode == 0 and b.stdout.strip() == "wrote " + windows_path(theirs),
              "non-ASCII paths: Windows render failed (%d): %r %r" % (b.returncode, b.stdout.strip(), b.stderr.strip()))
        if a.returncode == 0 and b.returncode == 0:
            check(os.path.exists(theirs), "non-ASCII paths: no %r among %r" % (theirs, os.listdir(home)))
            (_, _, x), (_, _, y) = read_float_wav(mine), read_float_wav(theirs)
            level = difference_db(x, y, numpy.abs(x).max())
            print("non-ASCII paths: largest difference %.1f dB" % level)
            check(len(x) == len(y) and level <= LIMIT_DB,
                  "non-ASCII paths: the renders differ by %.1f dB (%d and %d samples)" % (level, len(x), len(y)))

    # A generated input into an output whose name is outside ASCII.
    generated = os.path.join(home, "généré ß.wav")
    b = run_windows(["--generate", "impulse", "--tail", "0", "-o", windows_path(generated)])
    check(b.returncode == 0 and os.path.exists(generated) and b.stdout.strip() == "wrote " + windows_path(generated),
          "non-ASCII output: %d, %r %r, %r in the folder" % (b.returncode, b.stdout.strip(), b.stderr.strip(), os.listdir(home)))

    # Bad input: the same one line and exit code on both systems (paths in each system's own form).
    missing = os.path.join(scratch, "missing.wav")
    junk = os.path.join(scratch, "junk.wav")
    with open(junk, "w") as f:
        f.write("this is not audio")
    # Files that begin as FLAC and Ogg files do and go on with junk, and a FLAC file whose stream
    # information block is junk.
    junk_flac = os.path.join(scratch, "junk.flac")
    with open(junk_flac, "wb") as f:
        f.write(b"fLaC" + b"this is not audio" * 4)
    junk_ogg = os.path.join(scratch, "junk.ogg")
    with open(junk_ogg, "wb") as f:
        f.write(b"OggS\x00\x02" + b"this is not audio" * 4)
    junk_streaminfo = os.path.join(scratch, "junk-streaminfo.flac")
    with open(junk_streaminfo, "wb") as f:
        f.write(b"fLaC" + b"\x00\x00\x00\x22" + b"this is not audio" * 4)
    out = os.path.join(scratch, "never.wav")
    read_only = os.path.join(scratch, "read-only.wav")
    with open(read_only, "w") as f:
        f.write("kept")
    os.chmod(read_only, 0o444)
    cases = [
        ([missing, "-o", out], [windows_path(missing), "-o", windows_path(out)]),
        ([junk, "-o", out], [windows_path(junk), "-o", windows_path(out)]),
        ([junk_flac, "-o", out], [windows_path(junk_flac), "-o", windows_path(out)]),
        ([junk_ogg, "-o", out], [windows_path(junk_ogg), "-o", windows_path(out)]),
        ([junk_streaminfo, "-o", out], [windows_path(junk_streaminfo), "-o", windows_path(out)]),
        (["--generate", "impulse", "-o", out, "--gear", "6"], None),
        (["--generate", "impulse", "-o", out, "--blend", "100.5"], None),
        (["--generate", "impulse", "-o", out, "--tempo", "-120"], None),
        (["--generate", "impulse", "-o", out, "--automate", "0:3,1:Q"], None),
        (["--generate", "noise", "-o", out], None),
        (["--generate", "impulse"], None),
        (["--frobnicate"], None),
        (["--generate", "impulse", "-o", out, "--frobnicate"], None),
        ([os.path.join(home, "manquant ñ.wav"), "-o", out], None),
        ([home, "-o", out], None),
        (["--generate", "impulse", "-o", os.path.join(home, "nulle part", "o.wav")], None),
        (["--generate", "impulse", "-o", read_only], None),
    ]
    for linux_args, windows_args in cases:
        windows_args = windows_args or [windows_path(a) if a.startswith(scratch) else a for a in linux_args]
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

    with open(read_only) as f:
        check(f.read() == "kept", "the read-only output was replaced")

    # What is not done as asked is said, and the render still made: the same warnings on both.
    for args in [["--generate", "impulse", "--tempo", "1000"], ["--generate", "impulse", "--tempo", "12.5"],
                 [source, "--rate", "96000"]]:
        mine, theirs = os.path.join(scratch, "warned-linux.wav"), os.path.join(scratch, "warned-windows.wav")
        a = run_linux(args + ["--tail", "0", "-o", mine])
        b = run_windows([windows_path(v) if v.startswith(scratch) else v for v in args] + ["--tail", "0", "-o", windows_path(theirs)])
        said_linux = a.stderr.strip()
        print("%s -> %d: %s" % (" ".join(args), a.returncode, said_linux))
        check(a.returncode == b.returncode == 0, "%s: exit %d on Linux, %d on Windows" % (args, a.returncode, b.returncode))
        check(said_linux.startswith("corvane-render: ") and "\n" not in said_linux, "%s: no warning on Linux: %r" % (args, said_linux))
        check(b.stderr.strip() == said_linux, "%s: Windows says %r, Linux %r" % (args, b.stderr.strip(), said_linux))
        check(os.path.exists(mine) and os.path.exists(theirs), "%s: not rendered" % args)

    version_linux, version_windows = run_linux(["--version"]), run_windows(["--version"])
    check(version_windows.stdout.strip() == version_linux.stdout.strip() != "",
          "versions: %r on Windows, %r on Linux" % (version_windows.stdout, version_linux.stdout))

    if failures:
        print("%d check(s) failed; the files are in %s" % (len(failures), scratch))
        return 1
    shutil.rmtree(scratch)  # about 60 MB of renders
    print("corvane-render gives the same on Windows as on Linux")
    return 0


if __name__ == "__main__":
    sys.exit(main())
