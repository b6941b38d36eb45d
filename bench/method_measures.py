#!/usr/bin/python3
"""The peers' side of the method measures (the engine's is method-measures).

    method_measures.py quality --tool TOOL --pairs PAIRS.tsv --out DIR
        method-measures prepare; color-matcher's reinhard, hm and mkl on the
        Lab planes the engine converts and on the RGB pixels (value / 255, as
        its README's transfer takes them); G'MIC's transfer_pca in Lab;
        method-measures score. The tables
        go to standard output and DIR/quality.md.
    method_measures.py speed --tool TOOL --target FILE --reference FILE --out DIR
        both images at 12 MP (4000 x 3000); each engine method and its peer
        method alternated for several rounds, on all logical processors and
        on 2 workers; medians and their ratio to standard output and
        DIR/speed.md.

Runs with Debian's /usr/bin/python3 and python3-numpy; color-matcher is read
from ../shared/peers/color-matcher (or --peer), unchanged, and nothing else
of it is installed. It is given numpy arrays already in memory: the time
of reading files is in neither side's figures, and the engine's figure is
its whole full run from 8-bit RGB to 8-bit RGB, statistics included.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
import warnings
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parent.parent
PEER_METHODS = ("reinhard", "hm", "mkl")
# The engine's method beside color-matcher's, and the input color-matcher is
# timed on: hm and mkl on the same Lab planes; reinhard converts RGB to its
# own l-alpha-beta space itself, so it is timed on RGB in [0, 1], its domain.
SPEED_PAIRS = (("mean-deviation", "reinhard", "rgb"), ("histogram", "hm", "lab"),
               ("linear", "mkl", "lab"))


def load_peer(peer_dir):
    sys.path.insert(0, str(peer_dir))
    from color_matcher import ColorMatcher  # noqa: E402
    return ColorMatcher


def rgb_unit(rgb):
    """8-bit RGB as floats in [0, 1], value / 255. The README's load_img_file
    also stretches each image to its own range; that is left out here (it
    moves the reference before any matching) and only reported."""
    return np.asarray(rgb, dtype=np.float64) / 255.0


def lab_planes(path):
    """The engine's float32 Lab planes, H x W x 3, as float64: the same values
    in the type color-matcher's own loader gives it. In float32 its mkl takes
    the mean of millions of values along a strided axis in float32 and lands
    several Lab units off (21.4 for 25.5 on wood-pale-to-dark)."""
    return np.load(path).astype(np.float64)


def to_uint8(res):
    """A float RGB result clipped to [0, 1] and rounded to 8 bits (ABOUT.md:
    clipping instead of the README's stretch to the result's own range)."""
    return np.asarray(np.round(np.clip(res, 0.0, 1.0) * 255.0), dtype=np.uint8)


def read_pairs(tsv):
    lines = Path(tsv).read_text().splitlines()[1:]
    return [line.split("\t")[0] for line in lines if line.strip()]


def quality(args):
    ColorMatcher = load_peer(args.peer)
    out = Path(args.out)
    subprocess.run([args.tool, "prepare", args.pairs, str(out)], check=True)
    notes = []
    for name in read_pairs(args.pairs):
        d = out / name
        target_lab = lab_planes(d / "target_lab.npy")
        reference_lab = lab_planes(d / "reference_lab.npy")
        target_rgb = np.load(d / "target_rgb.npy")
        reference_rgb = np.load(d / "reference_rgb.npy")
        for rgb, label in ((target_rgb, "target"), (reference_rgb, "reference")):
            low, high = int(np.min(rgb)), int(np.max(rgb))
            if (low, high) != (0, 255):
                notes.append(f"{name}: the README's load would stretch the {label} "
                             f"(values {low}..{high}) to 0..1")
        for method in PEER_METHODS:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")  # reinhard's log of Lab values below 0
                res = ColorMatcher().transfer(src=target_lab.copy(), ref=reference_lab.copy(),
                                              method=method)
            res = np.asarray(res, dtype=np.float32)
            bad = int(np.count_nonzero(~np.isfinite(res)))
            if bad:
                notes.append(f"{name}: color-matcher {method} on the Lab planes gives "
                             f"{bad} values that are not numbers")
            np.save(d / f"peer_lab_{method}.npy", res)
            res = ColorMatcher().transfer(src=rgb_unit(target_rgb), ref=rgb_unit(reference_rgb),
                                          method=method)
            np.save(d / f"peer_rgb_{method}.npy", to_uint8(res))
        subprocess.run(["gmic", "-v", "-", str(d / "target.png"), str(d / "reference.png"),
                        "transfer_pca[0]", "[1],lab", "cut[0]", "0,255", "round[0]",
                        "output[0]", str(d / "gmic_pca_lab.png")], check=True)
        print(f"peers done: {name}", file=sys.stderr)
    scored = subprocess.run([args.tool, "score", args.pairs, str(out)], check=True,
                            capture_output=True, text=True)
    text = scored.stdout
    if notes:
        text += "\nNotes from the peers' runs:\n\n" + "".join(f"- {n}\n" for n in notes)
    (out / "quality.md").write_text(text)
    print(text)


class Engine:
    """method-measures serve: the engine's full runs on demand."""

    def __init__(self, tool, target, reference, width, height, out):
        self.proc = subprocess.Popen([tool, "serve", target, reference, str(width), str(height),
                                      out], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        word, count = self.proc.stdout.readline().split()
        assert word == "ready", word
        self.processors = int(count)

    def run(self, method, workers):
        self.proc.stdin.write(f"{method} {workers}\n")
        self.proc.stdin.flush()
        seconds, statistics_ms, matching_ms, _ = self.proc.stdout.readline().split()
        return float(seconds), int(statistics_ms), int(matching_ms)

    def close(self):
        self.proc.stdin.write("quit\n")
        self.proc.stdin.flush()
        self.proc.wait()


def speed(args):
    ColorMatcher = load_peer(args.peer)
    out = Path(args.out)
    width, height = (int(v) for v in args.size.split("x"))
    engine = Engine(args.tool, args.target, args.reference, width, height, str(out))
    arrays = {
        "lab": (lab_planes(out / "target_lab.npy"), lab_planes(out / "reference_lab.npy")),
        "rgb": (rgb_unit(np.load(out / "target_rgb.npy")),
                rgb_unit(np.load(out / "reference_rgb.npy"))),
    }

    def peer(method, space):
        src, ref = arrays[space]
        start = time.perf_counter()
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            ColorMatcher().transfer(src=src, ref=ref, method=method)
        return time.perf_counter() - start

    worker_counts = (engine.processors, 2)
    times = {}
    for ours, theirs, space in SPEED_PAIRS:  # one of each first, not counted
        engine.run(ours, engine.processors)
        peer(theirs, space)
    for r in range(args.rounds):
        for workers in worker_counts:
            for ours, theirs, space in SPEED_PAIRS:
                e, stats_ms, match_ms = engine.run(ours, workers)
                p = peer(theirs, space)
                times.setdefault((ours, workers), []).append((e, p, stats_ms, match_ms))
        print(f"round {r + 1} of {args.rounds} done", file=sys.stderr)
    engine.close()

    lines = [f"12 MP target and 12 MP reference ({width} x {height} each), {args.rounds} rounds, "
             f"each round alternating the engine's full run and color-matcher's method; "
             f"medians. The peer runs on one thread (numpy) whatever the engine's count.", "",
             "| method | color-matcher | workers | Lumarix ms (statistics + matching) "
             "| color-matcher ms | ratio of medians | median of pair ratios | target |",
             "|---|---|---:|---:|---:|---:|---:|---:|"]
    verdicts = []
    for ours, theirs, space in SPEED_PAIRS:
        goal = 30 if ours == "mean-deviation" else 100
        for workers in worker_counts:
            pairs = times[(ours, workers)]
            e = statistics.median(t[0] for t in pairs)
            p = statistics.median(t[1] for t in pairs)
            ratio = statistics.median(t[1] / t[0] for t in pairs)
            stats_ms = statistics.median(t[2] for t in pairs)
            match_ms = statistics.median(t[3] for t in pairs)
            lines.append(f"| {ours} | {theirs} ({space.upper()} arrays) | {workers} | "
                         f"{1e3 * e:.0f} ({stats_ms:.0f} + {match_ms:.0f}) | {1e3 * p:.0f} | "
                         f"{p / e:.1f} | {ratio:.1f} | {goal} |")
            verdicts.append(f"- {ours} on {workers} workers: {ratio:.1f} times faster "
                            f"({'meets' if ratio >= goal else 'misses'} {goal})")
    text = "\n".join(lines) + "\n\n" + "\n".join(verdicts) + "\n"
    (out / "speed.md").write_text(text)
    print(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--peer", default=str(ROOT.parent / "shared/peers/color-matcher"),
                        help="color-matcher's source folder")
    parser.add_argument("--tool", default=str(ROOT / "build/release/bench/method-measures"))
    sub = parser.add_subparsers(dest="command", required=True)
    q = sub.add_parser("quality")
    q.add_argument("--pairs", default=str(ROOT / "build/texture-pairs/pairs.tsv"))
    q.add_argument("--out", default=str(ROOT / "build/method-measures/quality"))
    s = sub.add_parser("speed")
    s.add_argument("--target", required=True)
    s.add_argument("--reference", required=True)
    s.add_argument("--size", default="4000x3000")
    s.add_argument("--rounds", type=int, default=5)
    s.add_argument("--out", default=str(ROOT / "build/method-measures/speed"))
    args = parser.parse_args()
    if not Path(args.peer, "color_matcher").is_dir():
        sys.exit(f"no color-matcher in {args.peer} (give --peer)")
    os.makedirs(args.out, exist_ok=True)
    quality(args) if args.command == "quality" else speed(args)


if __name__ == "__main__":
    main()
