#!/usr/bin/env python3
"""run.py [--runs N] [--cli LABEL=PATH ...] [FILE ...]

Times ostrevane-cli's read, plan and save on real manuals next to `qpdf IN OUT` and
`qpdf --json=2 IN OUT.json` on the same file, in rounds: each round runs every command once,
back to back, so that all of them meet the same state of a shared machine. Each file is saved
onto itself with its own bookmarks (the rows `read` gives, offset 0), as a user who only checks
the list would. For every command it takes the wall time, the processor time and the peak
resident memory of the command and the children it waited for (wait4's resource usage, as GNU
time reports it), and prints per file the medians and the median of each round's own ratios to
`qpdf IN OUT`, with the goals, and the load average at the start and the end of the file.

Several programs can be compared in one run, each named by a label (`--cli before=PATH
--cli after=PATH`); by default build/release's ostrevane-cli, labelled "ours". Files default to
the Debian manuals that setup installs; a file that is missing is skipped with a note."""
import argparse, json, os, statistics, sys, tempfile, time

MANUALS = [
    "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf",
    "/usr/share/doc/texlive-doc/latex/l3kernel/source3.pdf",
    "/usr/share/doc/texlive-doc/latex/base/source2e.pdf",
    "/usr/share/doc/r-doc-pdf/manual/refman.pdf",
    "/usr/share/doc/lilypond/html/Documentation/notation.pdf",
]
GOALS = {"read": 0.5, "save": 2.0}  # time, against qpdf IN OUT
MEMORY_GOAL = 1.5  # peak memory of save, against qpdf IN OUT


def measure(argv, out=None):
    """Wall seconds, processor seconds and peak resident MiB of the command and its waited-for
    children; fails loudly on a non-zero exit."""
    if out and os.path.exists(out):
        os.remove(out)
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=[
        (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed ({os.waitstatus_to_exitcode(status)}): {' '.join(argv)}")
    if out and os.path.exists(out):
        os.remove(out)
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def rows_of(cli, pdf, folder):
    """The file's own bookmarks as a rows file, from `read`."""
    path = os.path.join(folder, os.path.basename(pdf) + ".rows.json")
    fd, text = tempfile.mkstemp(dir=folder)
    os.close(fd)
    pid = os.posix_spawnp(cli, [cli, "read", pdf], os.environ, file_actions=[
        (os.POSIX_SPAWN_OPEN, 1, text, os.O_WRONLY, 0)])
    _, status, _ = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{cli} read {pdf} failed")
    with open(text, encoding="utf-8") as f:
        rows = json.load(f)["rows"]
    os.remove(text)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(rows, f)
    return path, len(rows)


def load():
    return os.getloadavg()[0]


def bench_file(pdf, clis, runs, folder):
    size = os.path.getsize(pdf) / 1e6
    rows, count = rows_of(clis[0][1], pdf, folder)
    out = os.path.join(folder, "out.pdf")
    commands = [("qpdf", ["qpdf", pdf, out], out), ("qpdf --json", ["qpdf", "--json=2", pdf, out + ".json"], out + ".json")]
    for label, cli in clis:
        commands += [(f"{label} read", [cli, "read", pdf], None),
                     (f"{label} plan", [cli, "plan", pdf, rows], None),
                     (f"{label} save", [cli, "save", pdf, rows, out], out)]
    loads = [load()]
    for _, argv, o in commands:  # warm-up: the file and the programs in the page cache
        measure(argv, o)
    results = {name: [] for name, _, _ in commands}
    for _ in range(runs):
        for name, argv, o in commands:
            results[name].append(measure(argv, o))
    loads.append(load())

    print(f"\n{os.path.basename(pdf)}: {size:.1f} MB, {count} bookmarks; {runs} rounds; "
          f"load average {loads[0]:.1f} at the start, {loads[1]:.1f} at the end")
    print(f"  {'command':<16} {'wall s':>8} {'cpu s':>8} {'peak MiB':>9} {'wall/qpdf':>10} {'cpu/qpdf':>9} {'mem/qpdf':>9}")
    base = results["qpdf"]
    summary = {}
    for name, _, _ in commands:
        r = results[name]
        wall = statistics.median(x[0] for x in r)
        cpu = statistics.median(x[1] for x in r)
        peak = statistics.median(x[2] for x in r)
        ratio = [statistics.median(a[i] / b[i] for a, b in zip(r, base)) for i in range(3)]
        goal = ""
        op = name.split()[-1]
        if name != "qpdf" and op in GOALS:
            goal = f"  goal time <= {GOALS[op]}"
            if op == "save":
                goal += f", memory <= {MEMORY_GOAL}"
        print(f"  {name:<16} {wall:8.2f} {cpu:8.2f} {peak:9.1f} {ratio[0]:10.2f} {ratio[1]:9.2f} {ratio[2]:9.2f}{goal}")
        summary[name] = {"wall": wall, "cpu": cpu, "peak_mib": peak, "wall_ratio": ratio[0], "cpu_ratio": ratio[1],
                         "memory_ratio": ratio[2]}
    return {"file": pdf, "mb": size, "bookmarks": count, "loads": loads, "commands": summary}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cli", action="append", default=[], help="LABEL=PATH")
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    clis = [tuple(c.split("=", 1)) for c in args.cli] or [("ours", os.path.join(root, "build/release/src/cli/ostrevane-cli"))]
    files = args.files or MANUALS
    figures = []
    with tempfile.TemporaryDirectory(prefix="ostrevane-documents-") as folder:
        for pdf in files:
            if not os.path.exists(pdf):
                print(f"\n{pdf}: missing (bench/documents/setup installs the manuals)")
                continue
            figures.append(bench_file(pdf, clis, args.runs, folder))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(figures, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
