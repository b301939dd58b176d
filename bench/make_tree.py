#!/usr/bin/env python3
"""Writes a seeded, realistic document tree for the search benchmarks.

Nested folders of HTML files (1 to 200 KB) in UTF-8 and Windows-1252, some with zero bytes,
with the benchmark keywords planted in known shares of the files, several of them straddling
the 30000-byte read blocks. The same seed always gives the same tree.
"""
import argparse
import os
import random

WORDS = (
    "the of and to in is that for it as was with be by on not he this are or his from at "
    "which but have an they you were her she there been one all we their has would when if "
    "so no will more can who out about some them other time into only its could new may "
    "these two first any like now my such make over our even most me state after also made "
    "many did must before back see through way where get much go well your know should down "
    "work year because come people just say each those take day good how long very great "
    "computer floppy disk drive printer network document folder window keyboard screen "
    "search result archive library manual chapter section index table figure summary page "
    "river mountain forest garden harbour village market station bridge castle meadow"
).split()
ACCENTED = "café naïve résumé Zürich façade jalapeño Ærø smörgåsbord crème brûlée déjà vu"

# Keywords of the four queries and the share of files that carry each.
PLANTED = [
    ("Kestrel", 0.45, False),       # found in many files (case kept)
    ("bramblewood", 0.04, False),   # OR query, first keyword
    ("quillfeather", 0.07, False),  # OR query, second keyword
    ("lighthouse", 0.20, True),     # case-insensitive query: planted in mixed case
]
BLOCK = 30000


def mixed_case(rng, word):
    return "".join(c.upper() if rng.random() < 0.5 else c for c in word)


def make_pool(rng, size):
    parts = []
    total = 0
    while total < size:
        n = rng.randint(5, 18)
        sentence = " ".join(rng.choice(WORDS) for _ in range(n)).capitalize() + ". "
        if rng.random() < 0.15:
            sentence = "<p>" + sentence + "</p>\n"
        if rng.random() < 0.05:
            sentence = '<a href="page%d.htm">%s</a> ' % (rng.randint(1, 999), sentence)
        parts.append(sentence)
        total += len(sentence)
    return "".join(parts)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("out", help="directory to create the tree in")
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--min-kb", type=int, default=1)
    ap.add_argument("--max-kb", type=int, default=200)
    args = ap.parse_args()

    rng = random.Random(args.seed)
    pool = make_pool(rng, 4 << 20)
    accented = " " + ACCENTED + " "

    # Nested folders: up to four levels, a few to a dozen children each.
    folders = [""]
    frontier = [""]
    while len(folders) < max(1, args.files // 60):
        parent = frontier.pop(0) if frontier else rng.choice(folders)
        for _ in range(rng.randint(3, 12)):
            depth = parent.count("/") + (1 if parent else 0)
            if depth >= 4:
                break
            name = (parent + "/" if parent else "") + "%s%d" % (rng.choice(WORDS[-40:]),
                                                               rng.randint(0, 999))
            if name not in folders:
                folders.append(name)
                frontier.append(name)
    for f in folders:
        os.makedirs(os.path.join(args.out, f), exist_ok=True)

    for i in range(args.files):
        folder = rng.choice(folders)
        ext = "htm" if rng.random() < 0.6 else "html"
        name = "doc%05d.%s" % (i, ext)
        size = rng.randint(args.min_kb * 1024, args.max_kb * 1024)
        start = rng.randint(0, len(pool) - size - 1)
        body = pool[start:start + size]
        head = "<html><head><title>Document %d %s</title></head><body>\n" % (
            i, rng.choice(WORDS[-40:]))
        text = head + body
        if rng.random() < 0.3:
            at = rng.randint(0, len(text))
            text = text[:at] + accented + text[at:]
        for word, share, mixed in PLANTED:
            if rng.random() < share:
                w = mixed_case(rng, word) if mixed else word
                if len(text) > BLOCK + 100 and rng.random() < 0.4:
                    # Straddles the first block boundary.
                    at = BLOCK - rng.randint(1, len(w) - 1)
                else:
                    at = rng.randint(0, len(text))
                text = text[:at] + " " + w + " " + text[at:]
        text += "\n</body></html>\n"
        encoding = "cp1252" if rng.random() < 0.3 else "utf-8"
        data = text.encode(encoding, errors="replace")
        if rng.random() < 0.03:
            # A few files carry zero bytes.
            for _ in range(rng.randint(1, 5)):
                at = rng.randint(0, len(data))
                data = data[:at] + b"\0" + data[at:]
        with open(os.path.join(args.out, folder, name), "wb") as fh:
            fh.write(data)
    print("%d files in %d folders under %s" % (args.files, len(folders), args.out))


if __name__ == "__main__":
    main()
