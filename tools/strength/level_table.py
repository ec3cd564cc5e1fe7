#!/usr/bin/env python3
"""Turns a calibration's ratings (the CSV of tools/rating) into the table of level ratings that
src/search/strength_limit.cpp interpolates "UCI_Elo" in: the whole levels (players L0 ... L19)
with finite ratings, made to rise with the level by pooling adjacent levels that do not (a
level measured below the one beneath it shares their weighted mean), each level weighted by the
inverse square of its interval's half-width.

Given the strength_limit.cpp whose table the games were played with, the measured "UCI_Elo"
settings (players Elo1350 ...) at the fractional levels that table gave them fit its
MixExponent: a fractional level mixes two whole levels move by move, and the mix plays below the
rating in proportion (each setting's fit against its rating goes to standard error).

    tools/strength/level_table.py ratings.csv [strength_limit.cpp]
"""
import csv
import math
import re
import sys


def read_table(path):
    """The (level, elo) knots of the LevelRatings initialiser in a strength_limit.cpp, and its
    MixExponent (1 where it has none)."""
    try:
        with open(path) as f:
            source = f.read()
    except OSError as error:
        sys.exit(f"level_table.py: {path}: {error.strerror}")
    body = re.search(r"LevelRatings\[\]\s*=\s*\{(.*?)\};", source, re.S)
    if not body:
        sys.exit(f"level_table.py: no LevelRatings table in {path}")
    knots = [(float(level), float(elo)) for level, elo in re.findall(r"\{\s*([0-9.]+)\s*,\s*([0-9.]+)\s*\}", body.group(1))]
    exponent = re.search(r"MixExponent\s*=\s*([0-9.]+)", source)
    return knots, float(exponent.group(1)) if exponent else 1.0


def linear(points, x):
    """The piecewise-linear function through (x, y) points sorted by x, clamped at the ends."""
    if x <= points[0][0]:
        return points[0][1]
    for (x1, y1), (x2, y2) in zip(points, points[1:]):
        if x <= x2:
            return y1 + (y2 - y1) * (x - x1) / (x2 - x1)
    return points[-1][1]


def level_for_elo(table, elo):
    """The engine's mapping: the interpolated level with its fraction raised to 1/MixExponent."""
    knots, exponent = table
    level = linear([(rating, level) for level, rating in knots], elo)
    whole = math.floor(level)
    return whole + (level - whole) ** (1 / exponent)


def read_points(path, table):
    """The whole levels and, with the table they were played with, the UCI_Elo settings at
    their played levels: (level, rating, weight) each."""
    levels, settings = [], []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            name = row["player"]
            if not row["low"] or not row["high"]:
                continue
            half_width = (float(row["high"]) - float(row["low"])) / 2
            rating, weight = float(row["rating"]), 1 / max(half_width, 1.0) ** 2
            if name.startswith("L") and name[1:].isdigit():
                levels.append((float(name[1:]), rating, weight))
            elif table and name.startswith("Elo") and name[3:].isdigit():
                settings.append((level_for_elo(table, int(name[3:])), rating, weight))
    return sorted(levels), sorted(settings)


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


def mix_exponent(knots, settings):
    """The exponent k for which a level n + p, the higher level played on a fraction p of the
    moves, is rated R(n) + (R(n + 1) - R(n)) p^k nearest the settings' ratings (weighted least
    squares over k from 1 to 6)."""
    def predicted(level, k):
        whole = math.floor(level)
        low, high = linear(knots, whole), linear(knots, whole + 1)
        return low + (high - low) * (level - whole) ** k
    def error(k):
        return sum(weight * (predicted(level, k) - rating) ** 2 for level, rating, weight in settings)
    return min((1 + step / 20 for step in range(101)), key=error), predicted


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    table = read_table(sys.argv[2]) if len(sys.argv) == 3 else None
    levels, settings = read_points(sys.argv[1], table)
    if len(levels) < 2:
        sys.exit("level_table.py: fewer than two levels with a finite rating")
    fitted = rising(levels)
    # Pooled levels share a rating; only the first of each run is a knot, so the table rises.
    knots = []
    for (level, _, _), rating in zip(levels, fitted):
        if not knots or round(rating) > knots[-1][1]:
            knots.append((int(level), round(rating)))
    print("constexpr LevelRating LevelRatings[] = {\n    " + ", ".join(f"{{{l}, {r}}}" for l, r in knots) + ",\n};")
    if settings:
        exponent, predicted = mix_exponent(knots, settings)
        print(f"constexpr double MixExponent = {exponent:g};")
        for level, rating, _ in settings:
            print(f"// level {level:.2f}: measured {rating:.0f}, the fit gives {predicted(level, exponent):.0f}", file=sys.stderr)


if __name__ == "__main__":
    main()
