#!/usr/bin/env python3
"""Reports the shape of the sources under src/: files and functions over a line limit, the
numeric literals of two or more digits in src/search that are not the value of a named
constant (a `constexpr` definition), and includes that go against the one-way order between
folders.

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


def report_literals(root):
    bad = 0
    print("Literals of two or more digits in src/search outside the definitions of named constants:")
    for p in sorted((root / "src" / "search").glob("*")):
        if p.suffix not in (".cpp", ".h"):
            continue
        for n, line in enumerate(strip_comments_and_strings(p.read_text()).split("\n"), 1):
            if NAMING_LINE.match(line):
                continue
            for m in re.finditer(r"(?<![\w.])(\d[\d']*\.?\d*(?:[eE][-+]?\d+)?)[uUlLfF]*(?![\w.])", line):
                number = re.split("[eE]", m.group(1))[0].replace("'", "")
                digits = number.replace(".", "").lstrip("0")
                if "." in number:
                    digits = digits.rstrip("0")  # 1.0 and 2.50 carry one and two digits
                if len(digits) >= 2:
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
