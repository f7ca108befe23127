#!/usr/bin/python3
"""Merges the script subsets of one web font weight into a single TTF.

    merge_subsets.py OUT.ttf SUBSET.woff...

Qt takes one file per family and weight, so subsets registered one by one
would leave every script but the first file's out. The subsets are static
instances cut from the same font, so their glyphs agree where they overlap.
"""
import os
import sys
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out, subsets = argv[1], argv[2:]
    with tempfile.TemporaryDirectory() as work:
        plain = []
        stamps = None
        for index, path in enumerate(subsets):
            font = TTFont(path, recalcTimestamp=False)
            if "fvar" in font:
                sys.exit(f"{path}: a variable font; instantiate the weight first")
            if stamps is None:
                stamps = (font["head"].created, font["head"].modified)
            font.flavor = None
            target = os.path.join(work, f"{index}.ttf")
            font.save(target)
            plain.append(target)
        merged = Merger().merge(plain)
        # The merge stamps the time it ran; the first subset's stamps make
        # the same inputs give the same bytes.
        merged["head"].created, merged["head"].modified = stamps
        merged.recalcTimestamp = False
        merged.save(out)


if __name__ == "__main__":
    main(sys.argv)
