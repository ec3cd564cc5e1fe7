#!/usr/bin/env python3
"""Reports the shape of the sources under src/: files and functions over a line limit, the
numeric literals other than 0 and 1 in src/search that are neither the value of a named
constant (a `constexpr` definition, over as many lines as it takes) nor in the short allow-list below, and includes that go
against the one-way order between folders.

    tools/code_shape/code_shape.py [--root DIR] [--limit 150] [long|literals|includes]...

Exits with status 1 when a literal or an include is reported.
"""
import argparse
import pathlib
import re
import sys

# Which folders each folder may include from: uci -> search -> eval -> nnue/tablebases ->
# board -> platform.
ALLOWED = {
    "platform": set(),
    "board": {"platform"},
    "nnue": {"board", "platform"},
    "tablebases": {"board", "platform"},
    "eval": {"nnue", "board", "platform"},
    "search": {"eval", "nnue", "tablebases", "board", "platform"},
    "uci": {"search", "eval", "nnue", "tablebases", "board", "platform"},
}

# Literals in src/search that are not tuning numbers, each with why; a literal is allowed where
# it lies inside a match of one of these.
ALLOWED_LITERALS = [
    # A frame a fixed number of plies from the node's: the frames before the root are there
    # for these reads.
    (r"\bframe [+-] [2-7]\b", "frame offsets"),
    # The pair tables of the frames 1, 2, 4 and 6 plies back, by their place in the node's
    # array (entry k is the frame k + 1 plies back).
    (r"\bpairTables\[[0-5]\]|\bpair\([0-5]\)", "pair tables by plies back"),
    # A mate's distance in moves from its distance in plies: two plies make a move.
    (r"\(MateValue - v \+ 1\) / 2|\(-MateValue - v\) / 2", "plies to moves"),
    # The midpoint of the aspiration window.
    (r"\(alpha \+ beta\) / 2", "window midpoint"),
    # A cubic's coefficients by power, and rounding to the nearest whole number.
    (r"\bWinRate(Centre|Width)\[[0-3]\]|\bint\(0\.5 \+", "cubic coefficients, rounding"),
    # Tables indexed by two yes-or-no facts.
    (r"PieceSquareHistory\[2\]\[2\]", "tables by two flags"),
]

# A line that names a number: a constant's definition or a check on a type's size.
NAMING_LINE = re.compile(r"\s*(((static|inline)\s+)*constexpr\s+[\w:<>, ]+?\s+\w+(\[[^\]]*\])*\s*=[^=]|static_assert\b)")


def sources(root):
    return sorted(p for p in (root / "src").rglob("*") if p.suffix in (".cpp", ".h"))


def strip_comments_and_strings(text):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r'"(\\.|[^"\\])*"', '""', text)


def functions(text):
    """(name, first line, line count) of every function body that opens at the end of a
    line starting in column 0 and closes with a '}' in column 0."""
    lines = text.split("\n")
    found = []
    for i, line in enumerate(lines):
        if not line or line[0] in " \t#}/" or not line.rstrip().endswith("{") or "(" not in line:
            continue
        if re.match(r"(namespace|struct|class|enum|union)\b", line) or "=" in line.split("(")[0]:
            continue
        for j in range(i + 1, len(lines)):
            if lines[j].startswith("}"):
                name = re.search(r"([\w:~<>]+)\s*\(", line)
                found.append((name.group(1) if name else line.strip(), i + 1, j - i + 1))
                break
    return found


def report_long(root, limit):
    print(f"Files over {limit} lines:")
    for p in sources(root):
        n = p.read_text().count("\n")
        if n > limit:
            print(f"  {n:5d}  {p.relative_to(root)}")
    print(f"Functions over {limit} lines:")
    for p in sources(root):
        for name, start, count in functions(p.read_text()):
            if count > limit:
                print(f"  {count:5d}  {p.relative_to(root)}:{start}  {name}")


def is_zero_or_one(literal):
    try:
        return float(literal.replace("'", "")) in (0.0, 1.0)
    except ValueError:  # hexadecimal and the like are never 0 or 1 spelt out
        return False


def report_literals(root):
    bad = 0
    print("Literals other than 0 and 1 in src/search outside named constants and the allow-list:")
    for p in sorted((root / "src" / "search").glob("*")):
        if p.suffix not in (".cpp", ".h"):
            continue
        naming = False  # inside a named constant's definition, which may take several lines
        for n, line in enumerate(strip_comments_and_strings(p.read_text()).split("\n"), 1):
            if naming or NAMING_LINE.match(line):
                naming = ";" not in line
                continue
            allowed = [m.span() for pattern, _ in ALLOWED_LITERALS for m in re.finditer(pattern, line)]
            for m in re.finditer(r"(?<![\w.])(\d[\w']*(?:\.\d*)?(?:[eE][-+]?\d+)?)(?![\w.])", line):
                if is_zero_or_one(re.sub("[uUlLfF]+$", "", m.group(1))):
                    continue
                if any(start <= m.start() and m.end() <= end for start, end in allowed):
                    continue
                print(f"  {p.relative_to(root)}:{n}: {line.strip()}")
                bad += 1
                break
    print(f"  ({bad} lines)")
    return bad


def report_includes(root):
    bad = 0
    print("Includes against the folder order:")
    for p in sources(root):
        folder = p.relative_to(root / "src").parts[0]
        if folder not in ALLOWED:
            continue
        for n, line in enumerate(p.read_text().split("\n"), 1):
            m = re.match(r'\s*#\s*include\s+"(\w+)/', line)
            if m and m.group(1) != folder and m.group(1) not in ALLOWED[folder]:
                print(f"  {p.relative_to(root)}:{n}: {line.strip()}")
                bad += 1
    print(f"  ({bad} includes)")
    return bad


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parents[2], type=pathlib.Path)
    parser.add_argument("--limit", default=150, type=int)
    parser.add_argument("reports", nargs="*", default=["long", "literals", "includes"])
    args = parser.parse_args()
    bad = 0
    for r in args.reports:
        if r == "long":
            report_long(args.root, args.limit)
        elif r == "literals":
            bad += report_literals(args.root)
        elif r == "includes":
            bad += report_includes(args.root)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
