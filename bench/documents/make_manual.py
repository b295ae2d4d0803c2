#!/usr/bin/env python3
"""make_manual.py OUT.pdf [--mib 100] [--pages 3000] [--objects-per-page 80] [--seed 1]

Writes a large manual shaped like the pdfTeX manuals of Debian's documentation packages
(pgfmanual.pdf above all): small objects packed a hundred to an object stream, a cross-reference
stream, link annotations on every page that go to named destinations, a name tree of those
destinations, resource dictionaries shared by every page (graphics states, patterns with their
own resources, fonts with embedded font programs), a page tree of ten kids per node and an
outline of one item per page whose items go to named destinations. Each page brings as many
small objects as a page of source3.pdf, the densest of those manuals (79 per page; pgfmanual.pdf
has 51); page content, font programs and one picture per page fill the rest of the size. The
same arguments give the same bytes. Python's standard library only.

A bigger manual has more pages, not more links per page: the manuals of the set have 17 to 79
objects per page whatever their size, while their objects per MB vary from 150 to 17,000 with
the pictures they hold."""
import argparse, random, zlib

PER_OBJECT_STREAM = 100  # pdfTeX's default
SMALL_PACKED = 0.25  # what an object stream's compression leaves of the small objects' text


class Pdf:
    def __init__(self):
        self.bodies = [None]  # by object number: the body's bytes
        self.streams = set()  # numbers of stream objects (never in an object stream)

    def reserve(self):
        self.bodies.append(None)
        return len(self.bodies) - 1

    def put(self, number, body):
        self.bodies[number] = body.encode("latin-1")
        return number

    def add(self, body):
        return self.put(self.reserve(), body)

    def stream(self, dictionary, data, number=None):
        n = self.reserve() if number is None else number
        self.bodies[n] = f"<< {dictionary} /Length {len(data)} >>\nstream\n".encode("latin-1") + data + b"\nendstream"
        self.streams.add(n)
        return n


def ref(n):
    return f"{n} 0 R"


def text(s):
    return "(" + s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def shared_resources(pdf, rnd):
    """Graphics states, patterns, a colour space and fonts, as pgf's manual shares them."""
    states = " ".join(f"/pgf@CA{i / 100:g} << /CA {i / 100:g} >> /pgf@ca{i / 100:g} << /ca {i / 100:g} >>"
                      for i in range(0, 100, 2))
    ext_gstate = pdf.add(f"<< {states} >>")
    patterns = []
    for i in range(50):
        side = i + 4
        patterns.append(pdf.stream(
            f"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 {side} {side}] /XStep {side} "
            f"/YStep {side} /Resources << /ProcSet [/PDF] /ExtGState {ref(ext_gstate)} >> /Filter /FlateDecode",
            zlib.compress(f"q 0 0 {side} {side} re f Q\n".encode() * 8)))
    pattern_dict = pdf.add("<< " + " ".join(f"/pgfpat{i + 1} {ref(p)}" for i, p in enumerate(patterns)) + " >>")
    color_spaces = pdf.add("<< /pgfprgb [/Pattern /DeviceRGB] >>")
    fonts = []
    for i in range(60):
        program = rnd.randbytes(12000 + rnd.randrange(20000))
        font_file = pdf.stream(f"/Length1 {len(program)} /Length2 0 /Length3 0", program)
        descriptor = pdf.add(f"<< /Type /FontDescriptor /FontName /ABCDEF+Font{i} /Flags 4 "
                             f"/FontBBox [-40 -250 1000 750] /Ascent 694 /CapHeight 683 /Descent -194 "
                             f"/ItalicAngle 0 /StemV 69 /XHeight 431 /FontFile {ref(font_file)} >>")
        widths = " ".join(str(250 + rnd.randrange(750)) for _ in range(95))
        fonts.append(pdf.add(f"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Font{i} /FirstChar 32 "
                             f"/LastChar 126 /Widths [{widths}] /FontDescriptor {ref(descriptor)} >>"))
    common = f"/ExtGState {ref(ext_gstate)} /Pattern {ref(pattern_dict)} /ColorSpace {ref(color_spaces)}"
    return common, fonts


def page_tree(pdf, pages, root):
    """Nodes of ten kids each, the top one numbered `root`; gives each page's parent."""
    parent = {}
    count = dict.fromkeys(pages, 1)
    level = pages
    while True:
        groups = [level[i:i + 10] for i in range(0, len(level), 10)]
        nodes = [root] if len(groups) == 1 else [pdf.reserve() for _ in groups]
        for node, kids in zip(nodes, groups):
            for kid in kids:
                parent[kid] = node
        for node, kids in zip(nodes, groups):
            count[node] = sum(count[k] for k in kids)
            pdf.put(node, f"<< /Type /Pages /Count {count[node]} /Kids [{' '.join(ref(k) for k in kids)}] PARENT >>")
        if len(groups) == 1:
            break
        level = nodes
    for node in set(parent.values()):
        up = f"/Parent {ref(parent[node])}" if node in parent else ""
        pdf.bodies[node] = pdf.bodies[node].replace(b"PARENT", up.encode())
    return parent


def name_tree(pdf, names):
    """Leaves of 32 sorted names under middle nodes of 64 leaves."""
    names = sorted(names)
    leaves = []
    for i in range(0, len(names), 32):
        chunk = names[i:i + 32]
        pairs = " ".join(f"{text(n)} {ref(o)}" for n, o in chunk)
        leaves.append((chunk[0][0], chunk[-1][0],
                       pdf.add(f"<< /Limits [{text(chunk[0][0])} {text(chunk[-1][0])}] /Names [{pairs}] >>")))
    middles = []
    for i in range(0, len(leaves), 64):
        chunk = leaves[i:i + 64]
        middles.append(pdf.add(f"<< /Limits [{text(chunk[0][0])} {text(chunk[-1][1])}] "
                               f"/Kids [{' '.join(ref(n) for _, _, n in chunk)}] >>"))
    return pdf.add(f"<< /Kids [{' '.join(ref(n) for n in middles)}] >>")


def outline(pdf, pages):
    """One item per page, at depths 1 to 3, each going to the page's first named destination."""
    root = pdf.reserve()
    children = {root: []}
    path = [root]
    items = []
    for p in range(pages):
        depth = 1 if p % 10 == 0 else (2 if p % 5 == 0 else 3)
        del path[min(depth, len(path)):]
        n = pdf.reserve()
        children[path[-1]].append(n)
        children[n] = []
        items.append((n, path[-1], p))
        path.append(n)
    for n, parent, p in items:
        siblings = children[parent]
        i = siblings.index(n)
        links = f" /Prev {ref(siblings[i - 1])}" if i > 0 else ""
        links += f" /Next {ref(siblings[i + 1])}" if i + 1 < len(siblings) else ""
        if children[n]:
            links += f" /First {ref(children[n][0])} /Last {ref(children[n][-1])} /Count -{len(children[n])}"
        pdf.put(n, f"<< /Title {text(f'Section {p + 1}')} /Parent {ref(parent)} "
                   f"/A << /S /GoTo /D {text(f'page.{p + 1}.0')} >>{links} >>")
    top = children[root]
    return pdf.put(root, f"<< /Type /Outlines /First {ref(top[0])} /Last {ref(top[-1])} /Count {len(top)} >>")


def build(mib, pages, objects_per_page, seed):
    rnd = random.Random(seed)
    pdf = Pdf()
    target = int(mib * 1024 * 1024)
    catalog, page_root = pdf.reserve(), pdf.reserve()
    common, fonts = shared_resources(pdf, rnd)
    page_refs = [pdf.reserve() for _ in range(pages)]
    images = [pdf.reserve() for _ in range(pages)]

    # Besides the page itself, its resources, its annotations array, its contents, its picture
    # and its outline item, a page's objects are named destinations and links, one to three.
    per_page = max(2, objects_per_page - 6)
    dests_per_page = max(1, per_page // 4)
    links_per_page = max(1, per_page - dests_per_page)

    names = []
    page_parts = []
    for p, page in enumerate(page_refs):
        for d in range(dests_per_page):
            names.append((f"page.{p + 1}.{d}", pdf.add(f"<< /D [{ref(page)} /XYZ 72 {800 - d * 700 // dests_per_page} null] >>")))
        links = []
        for _ in range(links_per_page):
            to = names[rnd.randrange(len(names))][0]
            x, y = 70 + rnd.randrange(400), 60 + rnd.randrange(700)
            links.append(pdf.add(f"<< /Type /Annot /Subtype /Link /Border [0 0 0] /H /I /C [1 0 0] "
                                 f"/Rect [{x}.5 {y}.25 {x + 40}.75 {y + 10}.5] /A << /S /GoTo /D {text(to)} >> >>"))
        annots = pdf.add("[" + " ".join(ref(n) for n in links) + "]")
        chosen = rnd.sample(fonts, 3)
        resources = pdf.add("<< /Font << " + " ".join(f"/F{i + 1} {ref(f)}" for i, f in enumerate(chosen)) + " >> "
                            f"{common} /XObject << /Im1 {ref(images[p])} >> /ProcSet [/PDF /Text /ImageC] >>")
        lines = "".join(f"BT /F{1 + i % 3} 10 Tf 72 {780 - i * 12} Td (Line {i} of page {p + 1}) Tj ET\n" for i in range(60))
        contents = pdf.stream("/Filter /FlateDecode", zlib.compress((lines + "q 100 0 0 80 72 72 cm /Im1 Do Q\n").encode()))
        page_parts.append((contents, resources, annots))

    parent = page_tree(pdf, page_refs, page_root)
    for page, (contents, resources, annots) in zip(page_refs, page_parts):
        pdf.put(page, f"<< /Type /Page /MediaBox [0 0 595.276 841.89] /Parent {ref(parent[page])} "
                      f"/Contents {ref(contents)} /Resources {ref(resources)} /Annots {ref(annots)} >>")
    pdf.put(catalog, f"<< /Type /Catalog /Pages {ref(page_root)} /Outlines {ref(outline(pdf, pages))} "
                     f"/Names << /Dests {ref(name_tree(pdf, names))} >> /PageMode /UseOutlines "
                     f"/OpenAction [{ref(page_refs[0])} /Fit] >>")
    info = pdf.add("<< /Producer (make_manual.py) /Title (A generated manual) >>")

    # Pictures of random (incompressible) samples fill the size that is left.
    small = sum(len(b) for n, b in enumerate(pdf.bodies) if b is not None and n not in pdf.streams)
    streams = sum(len(pdf.bodies[n]) + 30 for n in pdf.streams)
    room = (target - int(small * SMALL_PACKED) - streams) // pages - 200
    side = max(8, int((room / 3) ** 0.5))
    for image in images:
        pdf.stream(f"/Type /XObject /Subtype /Image /Width {side} /Height {side} /ColorSpace /DeviceRGB "
                   f"/BitsPerComponent 8", rnd.randbytes(side * side * 3), image)
    return pdf, catalog, info


def serialise(pdf, catalog, info):
    """Streams first, then the small objects a hundred to an object stream, then the
    cross-reference stream."""
    data = bytearray(b"%PDF-1.5\n%\xd0\xd4\xc5\xd8\n")
    where = {0: (0, 0, 65535)}  # number -> (type, field 2, field 3) of its cross-reference entry
    for n in sorted(pdf.streams):
        where[n] = (1, len(data), 0)
        data += f"{n} 0 obj\n".encode() + pdf.bodies[n] + b"\nendobj\n"
    small = [n for n in range(1, len(pdf.bodies)) if n not in pdf.streams]
    number = len(pdf.bodies)
    for i in range(0, len(small), PER_OBJECT_STREAM):
        group = small[i:i + PER_OBJECT_STREAM]
        offsets, body = [], bytearray()
        for j, n in enumerate(group):
            offsets.append(f"{n} {len(body)}")
            body += pdf.bodies[n] + b"\n"
            where[n] = (2, number, j)
        head = " ".join(offsets).encode() + b"\n"
        packed = zlib.compress(head + bytes(body), 9)
        where[number] = (1, len(data), 0)
        data += (f"{number} 0 obj\n<< /Type /ObjStm /N {len(group)} /First {len(head)} /Filter /FlateDecode "
                 f"/Length {len(packed)} >>\nstream\n").encode() + packed + b"\nendstream\nendobj\n"
        number += 1
    xref = number
    where[xref] = (1, len(data), 0)
    table = b"".join(bytes([t]) + a.to_bytes(4, "big") + b.to_bytes(2, "big") for t, a, b in (where[n] for n in range(xref + 1)))
    packed = zlib.compress(table, 9)
    ident = "<0123456789abcdef0123456789abcdef>"
    data += (f"{xref} 0 obj\n<< /Type /XRef /Size {xref + 1} /W [1 4 2] /Root {ref(catalog)} /Info {ref(info)} "
             f"/ID [{ident} {ident}] /Filter /FlateDecode /Length {len(packed)} >>\nstream\n").encode()
    data += packed + b"\nendstream\nendobj\n" + f"startxref\n{where[xref][1]}\n%%EOF\n".encode()
    return bytes(data), xref


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--mib", type=float, default=100)
    parser.add_argument("--pages", type=int, default=3000)
    parser.add_argument("--objects-per-page", type=int, default=80)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    data, objects = serialise(*build(args.mib, args.pages, args.objects_per_page, args.seed))
    with open(args.out, "wb") as f:
        f.write(data)
    print(f"{args.out}: {len(data)} bytes ({len(data) / 2**20:.1f} MiB), {objects} objects, {args.pages} pages")


if __name__ == "__main__":
    main()
