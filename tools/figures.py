#!/usr/bin/python3
"""Draws the README's figures from corvane-render's own output (Debian's python3-matplotlib):

  docs/gear-1.png .. gear-5.png, gear-R.png  the left and right repeats of a click over 4 s at
                                             120 BPM, each repeat's onset marked (for R, also a
                                             spectrogram of a sung note rising pass by pass)
  docs/heater.png                            each gear's echoes and the dry voice across the heater

    tools/figures.py [--render PATH] [--out DIR] [--marks FILE]

--render is the corvane-render to run (default build/tools/render/corvane-render), --out the
folder for the pictures (default docs), --marks a JSON file to write the marked onsets to, per
gear and side, in seconds. `bash tools/figures.sh` builds the tool and runs this."""

import argparse
import json
import os
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy  # noqa: E402
from scipy.io import wavfile  # noqa: E402
from scipy.signal import spectrogram  # noqa: E402

TEMPO = 120
CLICK_AT = 0.1  # where corvane-render's generated impulse is
GEARS = ["1", "2", "3", "4", "5", "R"]
WHAT = {
    "1": "the slap: one 110 ms repeat",
    "2": "a tight eighth note, slightly wide",
    "3": "the quarter-note delay, 12 ms between the sides",
    "4": "the dotted-eighth ping-pong",
    "5": "long, dark half notes that blur and widen",
    "R": "the tape speeding up: quarter notes, each pass higher",
}
ONSET_DB = -50.0   # an onset: the level rises above this, relative to the render's peak ...
QUIET_SECONDS = 0.02  # ... after at least this long below it
FLOOR_DB = -80.0


def render(tool, scratch, name, options):
    path = os.path.join(scratch, name + ".wav")
    subprocess.run([tool] + options + ["-o", path], check=True, stdout=subprocess.DEVNULL)
    rate, samples = wavfile.read(path)
    return rate, samples.astype(numpy.float64)


def bin_peaks(x, rate, bin_seconds=0.001):
    """The largest magnitude in each 1 ms bin, and the bin length in samples."""
    size = max(1, int(round(rate * bin_seconds)))
    bins = len(x) // size
    return numpy.abs(x[:bins * size]).reshape(bins, size).max(axis=1), size


def envelope_db(x, rate):
    """The level of each 1 ms bin in dB (at least FLOOR_DB), and the bins' start times."""
    peaks, size = bin_peaks(x, rate)
    with numpy.errstate(divide="ignore"):
        level = 20 * numpy.log10(peaks)
    return numpy.arange(len(peaks)) * size / rate, numpy.maximum(level, FLOOR_DB)


def onsets(x, rate, peak):
    """The times where the level rises above ONSET_DB of `peak` after QUIET_SECONDS below it: the
    first sample above the threshold in the bin where that happens."""
    peaks, size = bin_peaks(x, rate)
    threshold = peak * 10 ** (ONSET_DB / 20)
    quiet_bins = int(round(QUIET_SECONDS * rate / size))
    found, quiet = [], quiet_bins
    for i, p in enumerate(peaks):
        if p > threshold:
            if quiet >= quiet_bins:
                start = i * size
                first = int(numpy.argmax(numpy.abs(x[start:start + size]) > threshold))
                found.append((start + first) / rate)
            quiet = 0
        else:
            quiet += 1
    return found


def click_renders(tool, scratch):
    """Every gear's repeats of a click, echoes only, over 4 s at 120 BPM."""
    result = {}
    for gear in GEARS:
        rate, samples = render(tool, scratch, "click-" + gear,
                               ["--generate", "impulse", "--gear", gear, "--tempo", str(TEMPO), "--mode", "send",
                                "--tail", "3"])
        peak = numpy.abs(samples).max()
        result[gear] = rate, samples, peak, [onsets(samples[:, ch], rate, peak) for ch in (0, 1)]
    return result


def draw_gear(gear, rate, samples, peak, marks, note, path):
    rows = 3 if note is not None else 2
    figure, axes = plt.subplots(rows, 1, figsize=(9, 2.2 * rows + 0.6), sharex=note is None,
                                gridspec_kw={"height_ratios": [1, 1, 1.6][:rows]})
    figure.suptitle("Gear %s: %s (a click at %.1f s, %d BPM, echoes only)" % (gear, WHAT[gear], CLICK_AT, TEMPO))
    for ch, side in enumerate(["left", "right"]):
        ax = axes[ch]
        times, level = envelope_db(samples[:, ch], rate)
        ax.fill_between(times, FLOOR_DB, level, step="post", color="#ff7a3d" if ch == 0 else "#5a9bd5", linewidth=0)
        ax.axvline(CLICK_AT, color="#9a918a", linestyle="--", linewidth=0.8)
        for t in marks[ch]:
            ax.plot(t, 1.5, marker="v", color="black", markersize=5, clip_on=False)
        ax.set_xlim(0, 4)
        ax.set_ylim(-70, 0)
        ax.set_ylabel("%s, dB" % side)
        ax.grid(axis="x", color="#dddddd", linewidth=0.5)
    axes[1].set_xlabel("seconds (dashed: the click, at 0 dB; triangles: the onsets of its repeats)")
    if note is not None:
        note_rate, note_samples = note
        mono = note_samples.mean(axis=1)
        f, t, power = spectrogram(mono, fs=note_rate, nperseg=4096, noverlap=3584, window="hann")
        keep = f <= 1500
        with numpy.errstate(divide="ignore"):
            db = 10 * numpy.log10(power[keep] / power[keep].max())
        ax = axes[2]
        ax.pcolormesh(t, f[keep], numpy.maximum(db, -70), shading="auto", cmap="magma")
        ax.set_ylabel("Hz")
        ax.set_xlabel("seconds: a sung A3 (220 Hz) from 0.1 to 0.5 s and its repeats, each 0.75 semitone higher")
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


def draw_heater(tool, scratch, path):
    """Each gear's loudest echo of a click and the dry click itself, across the heater, in dB of
    their levels at the heater's middle."""
    positions = list(range(0, 101, 5))
    figure, ax = plt.subplots(figsize=(9, 4.2))
    bottom = -30.0
    for gear in GEARS:
        echo, dry = [], []
        for blend in positions:
            rate, samples = render(tool, scratch, "heater", ["--generate", "impulse", "--gear", gear, "--tempo",
                                                             str(TEMPO), "--blend", str(blend), "--tail", "2"])
            click = int(rate * CLICK_AT)
            dry.append(numpy.abs(samples[click:click + int(rate * 0.005)]).max())
            echo.append(numpy.abs(samples[click + int(rate * 0.05):]).max())
        echo, dry = numpy.array(echo), numpy.array(dry)
        middle = positions.index(50)
        with numpy.errstate(divide="ignore"):
            echo_db = numpy.maximum(20 * numpy.log10(echo / echo[middle]), bottom - 5)
            dry_db = 20 * numpy.log10(dry / dry[middle])
        ax.plot(positions, echo_db, marker="o", markersize=3, linewidth=1, label="gear %s's echoes" % gear)
        if gear == GEARS[-1]:
            ax.plot(positions, dry_db, color="black", linestyle="--", linewidth=1, label="the dry voice, every gear")
    ax.set_xlim(0, 100)
    ax.set_ylim(bottom, 8)
    ax.set_xticks([0, 25, 50, 75, 100])
    ax.set_xticklabels(["0\ncold: none", "25", "50\nthe gear's own level", "75", "100\nhot: +6 dB"])
    ax.set_yticks([-30, -24, -18, -12, -6, 0, 6])
    ax.set_xlabel("heater")
    ax.set_ylabel("dB, against the heater's middle")
    ax.set_title("The heater scales every gear's echoes alike, and never the dry voice")
    ax.grid(color="#dddddd", linewidth=0.5)
    ax.legend(loc="lower right", fontsize=8, ncol=2)
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--render", default=os.path.join(here, "..", "build", "tools", "render", "corvane-render"))
    parser.add_argument("--out", default=os.path.join(here, "..", "docs"))
    parser.add_argument("--marks")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="corvane-figures-") as scratch:
        clicks = click_renders(args.render, scratch)
        for gear, (rate, samples, peak, marks) in clicks.items():
            note = None
            if gear == "R":
                note = render(args.render, scratch, "note-R", ["--generate", "note", "--gear", "R", "--tempo",
                                                              str(TEMPO), "--tail", "4"])
            draw_gear(gear, rate, samples, peak, marks, note, os.path.join(args.out, "gear-%s.png" % gear))
        draw_heater(args.render, scratch, os.path.join(args.out, "heater.png"))

    if args.marks:
        with open(args.marks, "w") as f:
            json.dump({gear: {"left": marks[0], "right": marks[1]} for gear, (_, _, _, marks) in clicks.items()},
                      f, indent=1)
    print("figures in " + os.path.abspath(args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
