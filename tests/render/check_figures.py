#!/usr/bin/python3
"""tools/figures.py draws what the renders hold: it is run into a scratch folder, every picture
must come out, and every onset it marks on a gear's click figure must be one measured here, sample
by sample, in a render of the same click made here, with none left out; the first repeats must
fall where the gear table puts them at 120 BPM.

    check_figures.py FIGURES_SCRIPT CORVANE_RENDER

Exit status 0 when every check passes, 1 otherwise."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy
from scipy.io import wavfile

failures = []
TOLERANCE = 0.0002  # seconds between a mark and the measured onset (ten samples)

# The first repeat of a click at 0.1 s, left and right, at 120 BPM: gear 1 is 110 ms, 2 an eighth
# note, 3 a quarter with the right 12 ms later, 4 a dotted eighth that starts on the left and
# comes back on the right, 5 a half note, R a quarter.
FIRST_REPEATS = {"1": (0.210, 0.210), "2": (0.350, 0.350), "3": (0.600, 0.612), "4": (0.475, 0.850),
                 "5": (1.100, 1.100), "R": (0.600, 0.600)}


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL: " + message)


def measured_onsets(x, rate, peak, below_db=-50.0, quiet_seconds=0.02):
    """Every sample above `below_db` of the peak that follows at least `quiet_seconds` of samples
    below it."""
    loud = numpy.nonzero(numpy.abs(x) > peak * 10 ** (below_db / 20))[0]
    if len(loud) == 0:
        return []
    starts = [loud[0]] + [b for a, b in zip(loud[:-1], loud[1:]) if b - a > quiet_seconds * rate]
    return [s / rate for s in starts]


def main():
    script, render = sys.argv[1], sys.argv[2]
    scratch = tempfile.mkdtemp(prefix="corvane-figures-check-")
    marks_file = os.path.join(scratch, "marks.json")
    drawn = subprocess.run(["/usr/bin/python3", script, "--render", render, "--out", scratch, "--marks", marks_file],
                           capture_output=True, text=True)
    check(drawn.returncode == 0, "the script failed: %s" % drawn.stderr.strip()[-2000:])
    if drawn.returncode:
        return 1

    for name in ["gear-%s.png" % g for g in FIRST_REPEATS] + ["heater.png"]:
        path = os.path.join(scratch, name)
        check(os.path.exists(path) and os.path.getsize(path) > 10000, "%s was not drawn" % name)

    with open(marks_file) as f:
        marks = json.load(f)

    for gear, first in FIRST_REPEATS.items():
        path = os.path.join(scratch, "click-%s.wav" % gear)
        subprocess.run([render, "--generate", "impulse", "--gear", gear, "--tempo", "120", "--mode", "send",
                        "--tail", "3", "-o", path], check=True, stdout=subprocess.DEVNULL)
        rate, samples = wavfile.read(path)
        peak = numpy.abs(samples).max()
        for ch, side in enumerate(["left", "right"]):
            measured = measured_onsets(samples[:, ch].astype(numpy.float64), rate, peak)
            marked = marks.get(gear, {}).get(side, [])
            print("gear %s %s: marked %s, measured %s" % (gear, side, ["%.4f" % t for t in marked],
                                                         ["%.4f" % t for t in measured]))
            check(len(marked) == len(measured) and all(abs(a - b) <= TOLERANCE for a, b in zip(marked, measured)),
                  "gear %s %s: marked %s, measured %s" % (gear, side, marked, measured))
            check(len(measured) > 0 and abs(measured[0] - first[ch]) <= 0.003,
                  "gear %s %s: the first repeat at %s, %.3f s expected" % (gear, side, measured[:1], first[ch]))

    if failures:
        print("%d check(s) failed; the files are in %s" % (len(failures), scratch))
        return 1
    shutil.rmtree(scratch)
    print("the figures mark the onsets the renders hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
