#!/usr/bin/env python3
"""Turns a calibration's ratings (the CSV of tools/rating) into the table of level ratings that
src/search/strength_limit.cpp interpolates "UCI_Elo" in: the whole levels (players L0 ... L19)
with finite ratings, made to rise with the level by pooling adjacent levels that do not (a
level measured below the one beneath it shares their weighted mean), each level weighted by the
inverse square of its interval's half-width.

    tools/strength/level_table.py ratings.csv
"""
import csv
import sys


def read_levels(path):
    levels = []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            name = row["player"]
            if not (name.startswith("L") and name[1:].isdigit()) or not row["low"] or not row["high"]:
                continue
            half_width = (float(row["high"]) - float(row["low"])) / 2
            levels.append((int(name[1:]), float(row["rating"]), 1 / max(half_width, 1.0) ** 2))
    return sorted(levels)


def rising(levels):
    """Pool-adjacent-violators: the weighted least-squares fit that never falls."""
    blocks = []  # [mean, weight, count]
    for _, rating, weight in levels:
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
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    levels = read_levels(sys.argv[1])
    if len(levels) < 2:
        sys.exit("level_table.py: fewer than two levels with a finite rating")
    fitted = rising(levels)
    # Pooled levels share a rating; only the first of each run is a knot, so the table rises.
    knots, last = [], None
    for (level, _, _), rating in zip(levels, fitted):
        if last is None or round(rating) > last:
            knots.append(f"{{{level}, {round(rating)}}}")
            last = round(rating)
    print("constexpr LevelRating LevelRatings[] = {\n    " + ", ".join(knots) + ",\n};")


if __name__ == "__main__":
    main()
