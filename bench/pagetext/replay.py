#!/usr/bin/env python3
"""The quality table of quality.py in seconds instead of hours, for tuning the page check by hand:

    bench/pagetext/replay.py [--probe PATH] [--editions N] [--seeds S,S,...] [--work DIR] [DOC.pdf ...]

A revised edition is made of pages of its document and of the filler, and the findings of a page
depend on nothing but the page and the titles searched. So the findings of every page of each
document and of the filler are made once (`text_probe findings`, kept in the work folder), each
edition of quality.py (the same seeds give the same edits) is assembled from them, and its rows
are checked with `text_probe decide`, without reading a PDF. The figures should equal
quality.py's; quality.py, which runs the command line as users do, gives the ones to publish.

Every wrong proposal is printed on standard error with what the check saw.
"""
import argparse
import importlib.util
import json
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
spec = importlib.util.spec_from_file_location("quality", os.path.join(HERE, "quality.py"))
quality = importlib.util.module_from_spec(spec)
spec.loader.exec_module(quality)


def probe(path, *args):
    out = subprocess.run([path] + list(args), capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("text_probe %s: %s" % (" ".join(args), out.stderr.strip()))
    return json.loads(out.stdout)


def cached_findings(options, pdf, rows_path, name):
    path = os.path.join(options.work, name + ".findings.json")
    if not os.path.exists(path):
        found = probe(options.probe, "findings", pdf, rows_path)
        with open(path, "w") as f:
            json.dump(found, f)
    with open(path) as f:
        return json.load(f)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", default=os.path.join(ROOT, "build/release/bench/text_probe"))
    parser.add_argument("--editions", type=int, default=3)
    parser.add_argument("--seeds", default="1")
    parser.add_argument("--work", default=None)
    parser.add_argument("documents", nargs="*")
    options = parser.parse_args()
    options.work = options.work or tempfile.mkdtemp(prefix="ostrevane-replay-")
    os.makedirs(options.work, exist_ok=True)
    seeds = [int(s) for s in options.seeds.split(",")]

    print("| Document | Pages | Rows | Unchanged: on_page | Edited rows | Right | Wrong | Flagged | Removed, flagged |")
    print("|---|---|---|---|---|---|---|---|---|")
    keys = ("edited", "right", "wrong", "flagged", "removed", "removed_flagged")
    totals = dict(rows=0, on_page=0, **{k: 0 for k in keys})
    for doc in options.documents or quality.DOCUMENTS:
        name = os.path.basename(doc)
        rows_path = os.path.join(options.work, name + ".rows.json")
        if not os.path.exists(rows_path):
            with open(rows_path, "w") as f:
                json.dump(probe(options.probe, "read", doc)["rows"], f)
        with open(rows_path) as f:
            rows = json.load(f)
        if not rows:
            continue
        own = cached_findings(options, doc, rows_path, name)
        filler = cached_findings(options, quality.FILLER, rows_path, name + ".filler")

        unchanged = probe(options.probe, "decide", os.path.join(options.work, name + ".findings.json"), rows_path)
        on_page = sum(1 for r in unchanged if r["status"] == "on_page")
        counts = {k: 0 for k in keys}
        for seed in seeds:
            rng = random.Random("%s:%d" % (name, seed))
            for e in range(options.editions):
                layout, moved = quality.edition(rng, len(own), len(filler), max(r["page"] for r in rows))
                pages = []
                for number, (source, page) in enumerate(layout, 1):
                    findings = dict((own if source == "doc" else filler)[page - 1])
                    findings["page"] = number
                    pages.append(findings)
                edition_path = os.path.join(options.work, "%s.seed-%d.edition-%d.findings.json" % (name, seed, e + 1))
                with open(edition_path, "w") as f:
                    json.dump(pages, f)
                for row, result in zip(rows, probe(options.probe, "decide", edition_path, rows_path)):
                    expected = moved[row["page"]]
                    proposed = result["proposed_page"]
                    if expected is None:
                        counts["removed"] += 1
                        counts["removed_flagged" if proposed is None else "wrong"] += 1
                    else:
                        counts["edited"] += 1
                        if proposed is None:
                            counts["flagged"] += 1
                        elif proposed == expected:
                            counts["right"] += 1
                        else:
                            counts["wrong"] += 1
                    if proposed is not None and proposed != expected:
                        print("  wrong: %s seed %d edition %d row %d %r: page %d moved to %s, proposed %d, "
                              "status %s, found %s" % (name, seed, e + 1, result["row"], row["title"][:60], row["page"],
                                                       expected, proposed, result["status"], result["found_pages"][:12]),
                              file=sys.stderr)
        print(quality.table_row(name, len(own), len(rows), on_page, counts))
        sys.stdout.flush()
        totals["rows"] += len(rows)
        totals["on_page"] += on_page
        for k in keys:
            totals[k] += counts[k]
    print(quality.table_row("All", "", totals["rows"], totals["on_page"], totals))
    print("right %d of %d edited rows, %d of %d rows on_page unchanged" % (
        totals["right"], totals["edited"], totals["on_page"], totals["rows"]), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
