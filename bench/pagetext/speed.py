#!/usr/bin/env python3
"""The page check's speed and memory on a 3,000-page file, against Poppler's pdftotext. Run by
hand, after bench/pagetext/setup, with a build that has bench_pagetext and ostrevane-cli:

    bench/pagetext/speed.py [--build DIR] [--runs N] [--work DIR]

It makes a 3,000-page file of real text (the PGF manual, the LaTeX sources and the first 458
pages of the Octave manual, joined by qpdf) and 10,000 rows for it (the three documents'
bookmarks on their new pages, then rows of titles found nowhere), then runs, as pairs one
after the other: pdftotext on the file, and `ostrevane-cli check FILE ROWS.json`; each with GNU
time for its peak memory (the largest of the command and its worker children). Then
bench_pagetext for the text of every page through worker children against pdftotext. Prints
every pair, the medians and the ratios with their goals, and the load average.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PARTS = [
    ("/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf", None),
    ("/usr/share/doc/texlive-doc/latex/base/source2e.pdf", None),
    ("/usr/share/doc/octave/octave.pdf", 458),
]
ROWS = 10000


def timed(args):
    """Wall seconds and peak memory in MB of a command, by GNU time."""
    out = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + args, capture_output=True, text=True)
    last = out.stderr.strip().splitlines()[-1].split()
    return float(last[0]), int(last[1]) / 1000.0, out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build/release"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work", default="/tmp/ostrevane-speed")
    options = parser.parse_args()
    os.makedirs(options.work, exist_ok=True)
    cli = os.path.join(options.build, "src/cli/ostrevane-cli")
    target = os.path.join(options.work, "text-3000.pdf")
    rows_path = os.path.join(options.work, "rows-10000.json")

    if not os.path.exists(target):
        pages = ["qpdf", "--empty", "--pages"]
        for path, last in PARTS:
            pages += [path] + (["1-%d" % last] if last else [])
        subprocess.run(pages + ["--", target], check=True)
    if not os.path.exists(rows_path):
        rows, start = [], 0
        for path, last in PARTS:
            info = json.loads(subprocess.run([cli, "read", path], capture_output=True, text=True, check=True).stdout)
            for row in info["rows"]:
                if last is None or row["page"] <= last:
                    rows.append(dict(row, depth=1, page=row["page"] + start))
            start += last or info["pages"]
        n = 0
        while len(rows) < ROWS:
            n += 1
            rows.append({"depth": 1, "title": "Appendix note %d on nothing in particular" % n,
                         "page": 1 + (n * 7) % start, "color": "#000000", "bold": False, "italic": False})
        with open(rows_path, "w") as f:
            json.dump(rows[:ROWS], f)
    size = os.path.getsize(target) / 1e6
    print("file: %s, %.1f MB; rows: %d" % (target, size, ROWS))

    ratios, ours_times, peer_times, peaks = [], [], [], []
    for run in range(options.runs):
        peer, peer_peak, _ = timed(["pdftotext", "-q", target, "/dev/null"])
        ours, peak, out = timed([cli, "check", target, rows_path])
        if out.returncode not in (0, 3):
            sys.exit("check failed: " + out.stderr)
        ratios.append(ours / peer)
        ours_times.append(ours)
        peer_times.append(peer)
        peaks.append(peak)
        print("pair %d: pdftotext %.2f s (%.0f MB), check %.2f s (%.0f MB), ratio %.2f" %
              (run + 1, peer, peer_peak, ours, peak, ours / peer))
        sys.stdout.flush()
    print("check of %d rows on 3,000 pages: median pdftotext %.2f s, check %.2f s, median ratio %.2f (goal <= 2)" %
          (ROWS, statistics.median(peer_times), statistics.median(ours_times), statistics.median(ratios)))
    print("peak memory of the check: %.0f MB, %.2f x the file (goal <= 3)" % (max(peaks), max(peaks) / size))
    sys.stdout.flush()
    subprocess.run([os.path.join(options.build, "bench/bench_pagetext"), "--runs", str(options.runs), target])
    print("load average: %.1f %.1f %.1f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())
