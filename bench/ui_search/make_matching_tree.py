#!/usr/bin/env python3
"""Writes a tree of small HTML pages that all hold the keyword Kestrel, for the benchmark of a
search with a huge result set: 500 pages to a folder, 20 folders to a group. The same
arguments always give the same tree.
"""
import argparse
import os
import random

WORDS = ("the of and to in is that for it as was with be by on not river mountain forest "
         "garden harbour village market").split()


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("out", help="directory to create the tree in")
    ap.add_argument("--files", type=int, default=150000)
    ap.add_argument("--seed", type=int, default=7)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    for i in range(args.files):
        folder = os.path.join(args.out, "f%03d" % (i // 10000), "g%04d" % (i // 500))
        if i % 500 == 0:
            os.makedirs(folder, exist_ok=True)
        body = " ".join(rng.choice(WORDS) for _ in range(150))
        with open(os.path.join(folder, "page%06d.htm" % i), "w") as f:
            f.write("<html><head><title>Page %d</title></head><body><p>%s Kestrel %s</p>"
                    "</body></html>\n" % (i, body[:400], body[400:]))
    print("%d pages under %s" % (args.files, args.out))


if __name__ == "__main__":
    main()
