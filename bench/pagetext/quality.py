#!/usr/bin/env python3
"""How well the page check proves and proposes pages on real documents. Run by hand:

    bench/pagetext/setup                      # the documents and qpdf, from Debian packages
    bench/pagetext/quality.py [--cli PATH] [--editions N] [--seed S] [--work DIR] [DOC.pdf ...]

For every document (by default the list below, from Debian's documentation packages) it reads
the bookmarks with `ostrevane-cli read`, checks them against the document itself, then makes
revised editions with `qpdf --pages`: at several random places (seeded, so every run makes the
same files) it inserts pages taken from another document or removes pages. From the edit it
knows the page each bookmark's page moved to, or that the page is gone, and compares that with
what `ostrevane-cli check REVISED.pdf ROWS.json` proposes for the rows as they were.

Per document it prints: on the unchanged document, the share of rows `on_page`; on the revised
editions, the share of rows whose page still exists that got the right proposal, the rows
proposed on a wrong page (the goal is none), and the rows left without a proposal (flagged).
A row whose page was removed must be flagged: a proposal for it counts as wrong. Exit status 0.
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DOCUMENTS = [
    "/usr/share/R/doc/manual/R-intro.pdf",
    "/usr/share/R/doc/manual/R-exts.pdf",
    "/usr/share/R/doc/manual/R-lang.pdf",
    "/usr/share/R/doc/manual/R-admin.pdf",
    "/usr/share/R/doc/manual/R-data.pdf",
    "/usr/share/R/doc/manual/R-ints.pdf",
    "/usr/share/R/doc/manual/R-FAQ.pdf",
    "/usr/share/doc/octave/octave.pdf",
    "/usr/share/doc/lilypond/html/Documentation/learning.pdf",
    "/usr/share/doc/lilypond/html/Documentation/usage.pdf",
    "/usr/share/doc/lilypond/html/Documentation/extending.pdf",
    "/usr/share/doc/lilypond/html/Documentation/essay.pdf",
    "/usr/share/doc/gnuplot/gnuplot.pdf",
    "/usr/share/doc/asymptote/asymptote.pdf",
    "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf",
    "/usr/share/doc/texlive-doc/latex/beamer/beameruserguide.pdf",
    "/usr/share/doc/texlive-doc/latex/base/source2e.pdf",
    "/usr/share/doc/texlive-doc/latex/l3kernel/interface3.pdf",
    "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf",
    "/usr/share/doc/texlive-doc/latex/forest/forest-doc.pdf",
]
# New material for the revised editions: pages of a document none of the above is made from.
FILLER = "/usr/share/doc/texlive-doc/latex/base/ltnews.pdf"
PLACES = (3, 6)          # how many places an edition changes
INSERT = (1, 6)          # pages inserted at a place
REMOVE = (1, 3)          # pages removed at a place
INSERT_SHARE = 0.6       # of the places, the share that insert


def run(args):
    return subprocess.run(args, capture_output=True, text=True)


def pages_of(path):
    out = run(["qpdf", "--show-npages", path])
    return int(out.stdout.strip())


def edition(rng, pages, filler_pages, highest_row_page):
    """A list of (source, page) for the revised edition and the old-to-new page map."""
    while True:
        places = sorted(rng.sample(range(2, pages + 1), min(pages - 1, rng.randint(*PLACES))))
        layout = []
        moved = {}
        removing = 0
        for old in range(1, pages + 1):
            if places and old == places[0]:
                places.pop(0)
                if rng.random() < INSERT_SHARE:
                    for _ in range(rng.randint(*INSERT)):
                        layout.append(("filler", rng.randint(1, filler_pages)))
                else:
                    removing = rng.randint(*REMOVE)
            if removing > 0:
                removing -= 1
                moved[old] = None
                continue
            layout.append(("doc", old))
            moved[old] = len(layout)
        if len(layout) >= highest_row_page:
            return layout, moved


def qpdf_arguments(layout, doc):
    """`--pages` arguments: runs of consecutive pages of one file as one range."""
    args = []
    run_source, first, last = None, None, None
    for source, page in layout + [(None, None)]:
        if source == run_source and source == "doc" and page == last + 1:
            last = page
            continue
        if run_source is not None:
            args += [doc if run_source == "doc" else FILLER, "%d-%d" % (first, last)]
        run_source, first, last = source, page, page
    return args


def table_row(name, pages, rows, on_page, counts):
    """One line of the quality table: a document's (or all documents') rows and counts."""
    return "| %s | %s | %d | %.1f%% | %d | %.1f%% | %d | %d | %d of %d |" % (
        name, pages, rows, 100.0 * on_page / max(1, rows), counts["edited"],
        100.0 * counts["right"] / max(1, counts["edited"]), counts["wrong"], counts["flagged"],
        counts["removed_flagged"], counts["removed"])


def check(cli, target, rows_path):
    out = run([cli, "check", target, rows_path])
    if out.returncode not in (0, 3):
        raise RuntimeError("check %s: %s" % (target, out.stderr.strip()))
    return json.loads(out.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(ROOT, "build/release/src/cli/ostrevane-cli"))
    parser.add_argument("--editions", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default=None)
    parser.add_argument("documents", nargs="*")
    options = parser.parse_args()
    work = options.work or tempfile.mkdtemp(prefix="ostrevane-quality-")
    os.makedirs(work, exist_ok=True)
    filler_pages = pages_of(FILLER)

    print("| Document | Pages | Rows | Unchanged: on_page | Edited rows | Right | Wrong | Flagged | Removed, flagged |")
    print("|---|---|---|---|---|---|---|---|---|")
    totals = dict(rows=0, on_page=0, edited=0, right=0, wrong=0, flagged=0, removed=0, removed_flagged=0)
    for doc in options.documents or DOCUMENTS:
        name = os.path.basename(doc)
        read = run([options.cli, "read", doc])
        if read.returncode != 0:
            print("| %s | refused: %s |" % (name, read.stderr.strip()))
            continue
        rows = json.loads(read.stdout)["rows"]
        if not rows:
            continue
        rows_path = os.path.join(work, name + ".rows.json")
        with open(rows_path, "w") as f:
            json.dump(rows, f)
        pages = pages_of(doc)

        unchanged = check(options.cli, doc, rows_path)
        on_page = sum(1 for r in unchanged if r["status"] == "on_page")

        rng = random.Random("%s:%d" % (name, options.seed))
        counts = dict(edited=0, right=0, wrong=0, flagged=0, removed=0, removed_flagged=0)
        for e in range(options.editions):
            layout, moved = edition(rng, pages, filler_pages, max(r["page"] for r in rows))
            revised = os.path.join(work, "%s.edition-%d.pdf" % (name, e + 1))
            if not os.path.exists(revised):
                made = run(["qpdf", "--empty", "--pages"] + qpdf_arguments(layout, doc) + ["--", revised])
                if made.returncode not in (0, 3):
                    raise RuntimeError("qpdf: " + made.stderr)
            for row, result in zip(rows, check(options.cli, revised, rows_path)):
                expected = moved[row["page"]]
                proposed = result["proposed_page"]
                if expected is None:
                    counts["removed"] += 1
                    if proposed is None:
                        counts["removed_flagged"] += 1
                    else:
                        counts["wrong"] += 1
                    continue
                counts["edited"] += 1
                if proposed is None:
                    counts["flagged"] += 1
                elif proposed == expected:
                    counts["right"] += 1
                else:
                    counts["wrong"] += 1
                    print("  wrong: %s edition %d row %d %r: page %d moved to %d, proposed %d" %
                          (name, e + 1, result["row"], row["title"][:60], row["page"], expected, proposed),
                          file=sys.stderr)
        print(table_row(name, pages, len(rows), on_page, counts))
        sys.stdout.flush()
        totals["rows"] += len(rows)
        totals["on_page"] += on_page
        for key in counts:
            totals[key] += counts[key]
    print(table_row("All", "", totals["rows"], totals["on_page"], totals))
    return 0


if __name__ == "__main__":
    sys.exit(main())
