#!/usr/bin/env python3
"""Turns a calibration's ratings (the CSV of tools/rating) into the table of level ratings that
src/search/strength_limit.cpp interpolates "UCI_Elo" in: the whole levels (players L0 ... L19)
with finite ratings, made to rise with the level by pooling adjacent levels that do not (a
level measured below the one beneath it shares their weighted mean), each level weighted by the
inverse square of its interval's half-width.

Given the strength_limit.cpp whose table the games were played with, the measured "UCI_Elo"
settings (players Elo1350 ...) join them as points at the fractional levels that table gave
them: a fractional level mixes two whole levels move by move, and the mix need not play at the
rating halfway between them.

    tools/strength/level_table.py ratings.csv [strength_limit.cpp]
"""
import csv
import re
import sys


def read_table(path):
    """The (level, elo) knots of the LevelRatings initialiser in a strength_limit.cpp."""
    with open(path) as f:
        source = f.read()
    body = re.search(r"LevelRatings\[\]\s*=\s*\{(.*?)\};", source, re.S)
    if not body:
        sys.exit(f"level_table.py: no LevelRatings table in {path}")
    return [(float(level), float(elo)) for level, elo in re.findall(r"\{\s*([0-9.]+)\s*,\s*([0-9.]+)\s*\}", body.group(1))]


def level_for_elo(table, elo):
    """The engine's mapping: linear between the knots either side, clamped at the ends."""
    if elo < table[0][1]:
        return table[0][0]
    for (level1, elo1), (level2, elo2) in zip(table, table[1:]):
        if elo < elo2:
            return level1 + (level2 - level1) * (elo - elo1) / (elo2 - elo1)
    return table[-1][0]


def read_points(path, table):
    points = []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            name = row["player"]
            if not row["low"] or not row["high"]:
                continue
            if name.startswith("L") and name[1:].isdigit():
                level = float(name[1:])
            elif table and name.startswith("Elo") and name[3:].isdigit():
                level = level_for_elo(table, int(name[3:]))
            else:
                continue
            half_width = (float(row["high"]) - float(row["low"])) / 2
            points.append((level, float(row["rating"]), 1 / max(half_width, 1.0) ** 2))
    return sorted(points)


def rising(points):
    """Pool-adjacent-violators: the weighted least-squares fit that never falls."""
    blocks = []  # [mean, weight, count]
    for _, rating, weight in points:
        blocks.append([rating, weight, 1])
        while len(blocks) > 1 and blocks[-2][0] >= blocks[-1][0]:
            mean2, weight2, count2 = blocks.pop()
            mean1, weight1, count1 = blocks.pop()
            total = weight1 + weight2
            blocks.append([(mean1 * weight1 + mean2 * weight2) / total, total, count1 + count2])
    fitted = []
    for mean, _, count in blocks:
        fitted += [mean] * count
    return fitted


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    table = read_table(sys.argv[2]) if len(sys.argv) == 3 else None
    points = read_points(sys.argv[1], table)
    if len(points) < 2:
        sys.exit("level_table.py: fewer than two levels with a finite rating")
    fitted = rising(points)
    # Pooled points share a rating; only the first of each run is a knot, so the table rises.
    knots, last = [], None
    for (level, _, _), rating in zip(points, fitted):
        if last is None or round(rating) > last:
            knots.append(f"{{{level:g}, {round(rating)}}}" if level == int(level) else f"{{{level:.2f}, {round(rating)}}}")
            last = round(rating)
    print("constexpr LevelRating LevelRatings[] = {\n    " + ", ".join(knots) + ",\n};")


if __name__ == "__main__":
    main()
