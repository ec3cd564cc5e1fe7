#!/bin/sh
# The tools' command lines: help, refused arguments and their exit status, exact whole numbers,
# and what a run leaves behind (no output file for a missing network, one CSV header, a warning
# for too small a data set).
# Usage: command_line_test.sh DATAGEN CORPUS_CONVERT TRAINER SELFPLAY SCRATCH_DIR
set -u
datagen=$1 corpus_convert=$2 trainer=$3 selfplay=$4 dir=$5
failed=0
fail() { echo "FAILED: $*"; failed=1; }
# status EXPECTED COMMAND...: the command's exit status must be EXPECTED.
status() {
    expected=$1
    shift
    "$@" >"$dir/out.txt" 2>"$dir/err.txt"
    actual=$?
    [ "$actual" = "$expected" ] || { fail "exit status $actual, not $expected: $*"; cat "$dir/err.txt"; }
}
mkdir -p "$dir" && cd "$dir" && rm -f games.bin seed-a.bin seed-b.bin none.bin loss.csv net.nnue

for tool in "$datagen" "$corpus_convert" "$trainer" "$selfplay"; do
    status 0 "$tool" --help
    grep -q -- '--help' out.txt || fail "$tool --help printed no options"
    status 2 "$tool" --no-such-flag
    grep -q -- '--no-such-flag' err.txt || fail "$tool did not name the unknown argument"
done
status 2 "$trainer" --data x --out y --epochs 2.5
status 2 "$trainer" --data x --out y --batch 12x
status 2 "$datagen" --out none.bin --seed 18446744073709551616
status 2 "$datagen" --out none.bin --seed -1
status 2 "$datagen" --out none.bin --games 1e3
status 2 "$datagen" --out none.bin --resign 2000
status 2 "$selfplay" --tc 1000+5x
status 2 "$selfplay" --engine2 other

# A missing network is refused before the output file is made.
status 2 "$datagen" --out none.bin --network missing.nnue
[ ! -e none.bin ] || fail "datagen --network missing.nnue left an output file"

# The seed is read exactly in all 64 bits: a leading zero changes nothing.
status 0 "$datagen" --out seed-a.bin --games 2 --workers 1 --nodes 200 --seed 18446744073709551615
status 0 "$datagen" --out seed-b.bin --games 2 --workers 1 --nodes 200 --seed 018446744073709551615
cmp -s seed-a.bin seed-b.bin || fail "--seed 018446744073709551615 played other games than 18446744073709551615"

status 0 "$datagen" --out games.bin --games 6 --workers 2 --nodes 200 --seed 3
status 2 "$trainer" --data games.bin --out net.nnue --validation-every 0 --threads 1
grep -q -- 'lower --batch' err.txt || fail "too small a data set did not name --batch"
# Two runs into one CSV: one header, a line per epoch.
for run in 1 2; do
    status 0 "$trainer" --data games.bin --out net.nnue --csv loss.csv --epochs 1 --batch 100 --threads 1
done
[ "$(grep -c '^epoch' loss.csv)" = 1 ] || fail "the CSV has $(grep -c '^epoch' loss.csv) headers"
[ "$(wc -l <loss.csv)" = 3 ] || fail "the CSV has $(wc -l <loss.csv) lines, not a header and two epochs"

[ $failed = 0 ] && echo "command lines: all checks passed"
exit $failed
