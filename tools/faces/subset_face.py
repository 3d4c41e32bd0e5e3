# SPDX-License-Identifier: GPL-3.0-or-later
"""Cuts a face down to the characters the window shows and gives it a family name of its own.

    subset_face.py OUT FAMILY FONTFILE FACE_INDEX SOURCE...

The characters are every non-ASCII character of the SOURCE files (the window's texts live in them)
plus printable ASCII. The face keeps its hints (the CFF stems and alignment zones, or a TrueType
face's programs and tables), so that the window's small texts draw the same pixels as in the whole
face, and keeps its copyright and licence records (the SIL Open Font License asks that every copy
carry them); the family name changes, so that the cut face never passes for the whole one that the
desktop has under the original name.
"""

import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def characters(sources):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in sources:
        with open(path, encoding="utf-8") as f:
            chars.update(ch for ch in f.read() if ord(ch) > 0x7F)
    return chars


def main(out, family, fontfile, index, *sources):
    font = TTFont(fontfile, fontNumber=int(index), lazy=False)
    options = subset.Options()
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14, 16, 17]
    options.name_languages = [0x0409]
    options.notdef_outline = True
    options.hinting = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(sorted(characters(sources))))
    subsetter.subset(font)

    name = font["name"]
    style = name.getDebugName(17) or name.getDebugName(2) or "Regular"
    for record in list(name.names):
        if record.nameID in (1, 16):
            record.string = family
        elif record.nameID == 4:
            record.string = family if style == "Regular" else f"{family} {style}"
        elif record.nameID in (3, 6):
            record.string = (family + ("-" + style if style != "Regular" else "")).replace(" ", "")
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [(family + "-" + style).replace(" ", "")]
    font.save(out)


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
