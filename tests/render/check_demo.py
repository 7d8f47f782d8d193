#!/usr/bin/python3
"""The demo's gear changes are heard: in tools/demo.sh's render of phrase-gear-changes.wav, every
change after the start lands while the voice sings (the dry phrase stays loud for 0.25 s after
it), and each change makes a difference: the render without that change and those after it
differs from the demo by more than -20 dB of its peak after the change.

    check_demo.py DEMO_SCRIPT CORVANE_RENDER

Exit status 0 when every check passes, 1 otherwise."""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

import numpy
from scipy.io import wavfile

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL: " + message)


def demo_options(script):
    """The options of the demo's render with gear changes (all but its output)."""
    with open(script) as f:
        for line in f:
            if "phrase-gear-changes.wav" in line and "--automate" in line:
                words = shlex.split(line)[1:]
                at = words.index("-o")
                return words[:at] + words[at + 2:]
    raise ValueError("no render with --automate in " + script)


def main():
    script, render = sys.argv[1], sys.argv[2]
    scratch = tempfile.mkdtemp(prefix="corvane-demo-check-")

    def run(options, name):
        path = os.path.join(scratch, name)
        subprocess.run([render] + options + ["-o", path], check=True, stdout=subprocess.DEVNULL)
        rate, samples = wavfile.read(path)
        return rate, samples.astype(float)

    options = demo_options(script)
    at = options.index("--automate")
    changes = [(float(t), g) for t, g in (item.split(":") for item in options[at + 1].split(","))]
    rate, dry = run(["--generate", "phrase", "--gear", "N", "--tail", "0"], "dry.wav")
    _, demo = run(options, "demo.wav")

    window = int(0.01 * rate)
    voice = numpy.sqrt(numpy.convolve(dry[:, 0] ** 2, numpy.ones(window) / window, mode="same"))
    loudest = voice.max()
    peak = numpy.abs(demo).max()

    for index, (seconds, gear) in enumerate(changes):
        if seconds == 0:
            continue
        start = int(seconds * rate)
        singing = voice[start:start + int(0.25 * rate)]
        quietest = 20 * numpy.log10(max(singing.min(), 1e-9) / loudest) if len(singing) else -200
        print("change to %s at %.2f s: the voice is at least %.1f dB of its loudest for 0.25 s" % (gear, seconds, quietest))
        check(quietest > -30, "the change to %s at %.2f s does not land while the voice sings (%.1f dB)" % (gear, seconds, quietest))

        without = list(options)
        without[at + 1] = ",".join("%g:%s" % c for c in changes[:index])
        _, other = run(without, "without-%d.wav" % index)
        difference = numpy.abs(demo[start:] - other[start:]).max()
        level = 20 * numpy.log10(difference / peak) if difference > 0 else -200
        print("change to %s at %.2f s: the render without it differs by %.1f dB" % (gear, seconds, level))
        check(level > -20, "the change to %s at %.2f s is not heard (%.1f dB)" % (gear, seconds, level))

    if failures:
        print("%d check(s) failed; the files are in %s" % (len(failures), scratch))
        return 1
    shutil.rmtree(scratch)
    print("every gear change of the demo is heard")
    return 0


if __name__ == "__main__":
    sys.exit(main())
