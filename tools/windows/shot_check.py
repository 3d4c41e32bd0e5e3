#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a screenshot of the game's client area (752x575) and checks one thing on it.

    shot_check.py help SHOT          the help page's Chinese text is drawn in the side panel
    shot_check.py puzzle SHOT        the board shows a puzzle: givens in some cells, the rest free
    shot_check.py candidates SHOT    small candidate digits stand in the free cells
    shot_check.py picker X Y SHOT    the number picker is open around the click at X, Y
    shot_check.py free-cell SHOT     prints the centre of a free cell away from the board's edges
    shot_check.py board-face FACE SHOT
                                     the board's letters and row numbers are drawn in the face FACE
                                     (the shipped song.otf of the build) at the layout's places

Exit status 0 when the check passes; the line printed says what was measured either way. Places
and sizes are the window's own layout (app/TForm1Layout.cpp, board/BoardGeometry.h).
"""
import subprocess
import sys

BOARD_LEFT, BOARD_TOP, CELL = 40, 40, 50
LABEL_EM = 21  # the labels' 16 points at 96 dpi
PANEL = (539, 184, 748, 553)  # the side panel's page view: left, top, right, bottom (exclusive)
PICKER, PICKER_CELL = 120, 40


class Shot:
    def __init__(self, path):
        ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                             capture_output=True).stdout
        fields, at = [], 0
        while len(fields) < 4:  # P6, width, height, maximum, separated by blanks
            while ppm[at:at + 1].isspace():
                at += 1
            end = at
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[at:end])
            at = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self.rgb = ppm[at + 1:]

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]


def luma(rgb):
    r, g, b = rgb
    return (299 * r + 587 * g + 114 * b) // 1000


def ink(shot, x, y):
    """Dark enough to be text on the light page."""
    return luma(shot.pixel(x, y)) < 128


def cell_box(col, row, inset):
    x, y = BOARD_LEFT + col * CELL, BOARD_TOP + row * CELL
    return x + inset, y + inset, x + CELL - inset, y + CELL - inset


def coloured(rgb, kind):
    r, g, b = rgb
    if kind == "grey":  # the givens
        return max(r, g, b) - min(r, g, b) < 24 and 60 < luma(rgb) < 170
    if kind == "blue":  # the candidates
        return b > 150 and b - r > 80 and b - g > 40
    raise ValueError(kind)


def count(shot, box, test):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right) if test(shot.pixel(x, y)))


def givens(shot):
    """Cells holding a big grey digit."""
    return [(c, r) for r in range(9) for c in range(9)
            if count(shot, cell_box(c, r, 8), lambda p: coloured(p, "grey")) >= 40]


def check_help(shot):
    left, top, right, bottom = PANEL
    rows = [y for y in range(top, bottom) if any(ink(shot, x, y) for x in range(left, right))]
    lines = []  # runs of rows with ink: the text lines
    for y in rows:
        if lines and y == lines[-1][1] + 1:
            lines[-1][1] = y
        else:
            lines.append([y, y])
    if len(lines) < 10:
        return False, f"{len(lines)} text lines in the help page, expected at least 10"
    # The first line is 【数独】 alone. Drawn as glyphs its columns are many different patterns;
    # boxes for missing glyphs (or a blank) give a handful of patterns repeated.
    first_top, first_bottom = lines[0]
    columns = set()
    for x in range(left, right):
        column = tuple(ink(shot, x, y) for y in range(first_top, first_bottom + 1))
        if any(column):
            columns.add(column)
    height = first_bottom - first_top + 1
    ok = len(columns) >= 12 and 9 <= height <= 16
    return ok, (f"{len(lines)} text lines; first line {height} px high with {len(columns)} distinct "
                "ink columns (glyphs give a dozen or more, boxes for missing glyphs a handful)")


def check_puzzle(shot):
    n = len(givens(shot))
    return 17 <= n <= 80, f"{n} cells hold a given (a puzzle has 17 to 80)"


def check_candidates(shot):
    g = set(givens(shot))
    free = [(c, r) for r in range(9) for c in range(9) if (c, r) not in g]
    with_candidates = [cell for cell in free
                       if count(shot, cell_box(*cell, 3), lambda p: coloured(p, "blue")) >= 6]
    ok = free and len(with_candidates) == len(free)
    return ok, f"{len(with_candidates)} of {len(free)} free cells show blue candidates"


def check_picker(shot, x, y):
    # The picker's 3x3 squares each hold one digit, drawn over the board at (x - 50, y - 50).
    left, top = x - CELL, y - CELL
    empty = []
    for k in range(9):
        box = (left + PICKER_CELL * (k % 3) + 8, top + PICKER_CELL * (k // 3) + 4,
               left + PICKER_CELL * (k % 3) + 32, top + PICKER_CELL * (k // 3) + 36)
        if count(shot, box, lambda p: luma(p) < 128) < 20:
            empty.append(k + 1)
    return not empty, ("the picker shows all nine digits" if not empty
                       else f"the picker's squares for {empty} hold no digit")


def label_places():
    """Each board label and the top-left corner of its character cell."""
    for i in range(9):
        yield chr(ord("A") + i), BOARD_LEFT + i * CELL + 20, BOARD_TOP - 21
        yield str(i + 1), BOARD_LEFT - 18, BOARD_TOP + i * CELL + 15


def ink_box(shot, box):
    left, top, right, bottom = box
    xs, ys = [], []
    for y in range(top, bottom):
        for x in range(left, right):
            if luma(shot.pixel(x, y)) < 128:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def check_board_face(shot, face_file):
    # Where the face's outlines put each label's ink: the cell one em high, the baseline 7/8 of it
    # down (board/Glyphs.h). Another face (a serif fallback, a proportional sans) puts the I, the 1
    # and the heights elsewhere by more than a pixel.
    from fontTools.pens.boundsPen import BoundsPen
    from fontTools.ttLib import TTFont
    font = TTFont(face_file)
    glyphs, cmap = font.getGlyphSet(), font.getBestCmap()
    scale = LABEL_EM / font["head"].unitsPerEm
    baseline = (7 * LABEL_EM + 4) // 8
    worst, where = 0.0, ""
    for ch, x, y in label_places():
        pen = BoundsPen(glyphs)
        glyphs[cmap[ord(ch)]].draw(pen)
        x_min, y_min, x_max, y_max = pen.bounds
        want = (x + x_min * scale, y + baseline - y_max * scale, x + x_max * scale, y + baseline - y_min * scale)
        # Around the cell, short of the board's lines.
        got = ink_box(shot, (x - 4, y - 4, min(x + 17, BOARD_LEFT - 1) if x < BOARD_LEFT else x + 17,
                             BOARD_TOP - 1 if y < BOARD_TOP else y + 22))
        if got is None:
            return False, f"no ink for the label {ch}"
        off = max(abs(a - b) for a, b in zip(got, want))
        if off > worst:
            worst, where = off, f"{ch}: ink {got}, the face's outline {tuple(round(v, 1) for v in want)}"
    ok = worst <= 1.5
    return ok, f"18 board labels; farthest {worst:.1f} px from the shipped face's outlines ({where})"


def free_cell(shot):
    g = set(givens(shot))
    for r in range(1, 8):
        for c in range(1, 8):
            if (c, r) not in g:
                x, y, _, _ = cell_box(c, r, 0)
                return x + CELL // 2, y + CELL // 2
    raise SystemExit("no free cell inside the board")


def main(argv):
    what, args, path = argv[1], argv[2:-1], argv[-1]
    shot = Shot(path)
    if (shot.width, shot.height) != (752, 575):
        print(f"the screenshot is {shot.width}x{shot.height}, not the 752x575 client area")
        return 1
    if what == "board-face":
        ok, said = check_board_face(shot, args[0])
        print(said)
        return 0 if ok else 1
    if what == "free-cell":
        print(*free_cell(shot))
        return 0
    checks = {"help": check_help, "puzzle": check_puzzle, "candidates": check_candidates,
              "picker": lambda s: check_picker(s, int(args[0]), int(args[1]))}
    ok, said = checks[what](shot)
    print(said)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
