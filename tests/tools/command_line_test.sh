#!/bin/sh
# The tools' command lines: help that writes nothing, refused arguments and their exit status,
# numbers read exactly and kept in their ranges, and what a run leaves behind (no output file for
# a missing network, none but a regular file written, a refused game or failed write reported,
# one CSV header, a warning for too small a data set, a rating table in CSV).
# Usage: command_line_test.sh DATAGEN CORPUS_CONVERT TRAINER SELFPLAY RATING NETWORK_GENERATOR PROTOCOL_FUZZ SCRATCH_DIR
set -u
datagen=$1 corpus_convert=$2 trainer=$3 selfplay=$4 rating=$5 network_generator=$6 protocol_fuzz=$7 dir=$8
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
mkdir -p "$dir" && cd "$dir" && rm -rf games.bin seed-a.bin seed-b.bin none.bin loss.csv net.nnue placeholder.nnue ratings.csv help

# Help and refusals are given in an empty directory, which must stay empty.
mkdir help && cd help
wrote_nothing() { [ -z "$(ls -A)" ] || { fail "$* wrote $(ls -A)"; rm -rf -- * .[!.]*; }; }
for tool in "$datagen" "$corpus_convert" "$trainer" "$selfplay" "$rating" "$network_generator" "$protocol_fuzz"; do
    for flag in --help -h; do
        status 0 "$tool" $flag
        grep -q -- '--help' "$dir/out.txt" || fail "$tool $flag printed no options"
        wrote_nothing "$tool" $flag
    done
    status 2 "$tool" --no-such-flag
    grep -q -- '--no-such-flag' "$dir/err.txt" || fail "$tool did not name the unknown argument"
    wrote_nothing "$tool" --no-such-flag
done
cd "$dir"
status 2 "$trainer" --data x --out y --epochs 2.5
status 2 "$trainer" --data x --out y --batch 12x
status 2 "$datagen" --out none.bin --seed 18446744073709551616
status 2 "$datagen" --out none.bin --seed -1
status 2 "$datagen" --out none.bin --games 1e3
status 2 "$datagen" --out none.bin --resign 2000
# A refused number names its option and the range it takes.
for refused in "--workers -2" "--games 0" "--start-bound 0" "--start-bound -5" "--ply-cap 65536" "--chess960 101" \
               "--resign 0 6" "--draw 8 0 80"; do
    set -- $refused
    status 2 "$datagen" --out none.bin $refused
    grep -q -- "$1" err.txt || fail "datagen $refused did not name $1"
done
status 2 "$datagen" --out none.bin --games abc
grep -q -- "--games: 'abc' is not a whole number from 1 to 9223372036854775807" err.txt ||
    fail "datagen --games abc did not name the range of --games: $(cat err.txt)"
status 2 "$selfplay" --tc 1000+5x
status 2 "$selfplay" --engine2 other
status 2 "$network_generator"
status 2 "$network_generator" a.nnue b.nnue
status 0 "$network_generator" placeholder.nnue
[ -s placeholder.nnue ] || fail "network_generator wrote no network"
for arguments in "--lines abc" "--lines -1" "--session-lines 0" "--faults missing-dir" "--engine missing-engine"; do
    status 2 "$protocol_fuzz" $arguments
    grep -q -- "${arguments% *}" err.txt || fail "protocol_fuzz $arguments: the refusal does not name the option"
done

# The trainer's workers default to the processors the process may use, not the machine's.
if command -v taskset >/dev/null; then
    first=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
    taskset -c "$first" "$trainer" --help | grep -q -- '--threads INT=1 ' ||
        fail "under taskset -c $first the trainer's --threads default is not 1"
fi

# A missing network is refused before the output file is made.
status 2 "$datagen" --out none.bin --network missing.nnue
[ ! -e none.bin ] || fail "datagen --network missing.nnue left an output file"

# Records go to a regular file: a FIFO is refused before any work instead of waiting for a
# reader; a link to a file is written through.
rm -rf fifo target.bin link.bin
mkfifo fifo
for tool in "$datagen --games 1 --workers 1 --nodes 200" "$corpus_convert"; do
    status 2 timeout 60 $tool --out fifo </dev/null
    grep -q -- "--out: 'fifo' is a FIFO" err.txt || fail "$tool --out fifo: $(cat err.txt)"
done
ln -s target.bin link.bin
status 0 "$datagen" --out link.bin --games 1 --workers 1 --nodes 200
[ -L link.bin ] && [ -s target.bin ] || fail "datagen --out link.bin did not write through the link"

# A game longer than a record holds is refused, not counted, and a write that fails ends the
# conversion with a failure.
awk 'BEGIN { printf "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1;0.5;"
             for (i = 0; i < 17000; ++i) printf "g1f3 0 g8f6 0 f3g1 0 f6g8 0 "
             print "" }' >long.txt
rm -f long.bin
status 0 "$corpus_convert" --out long.bin <long.txt
grep -q "line 1 skipped: 68000 plies, more than a record holds" err.txt && grep -q "^games 0 " err.txt ||
    fail "corpus_convert took a game of 68000 plies: $(cat err.txt)"
# 100 records of 60 bytes against a limit of one block of the file size (the message still fits).
awk 'BEGIN { for (i = 0; i < 100; ++i) print "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1;0.5;e2e4 20" }' >short.txt
rm -f limited.bin
(ulimit -f 1; trap '' XFSZ; exec "$corpus_convert" --out limited.bin <short.txt) >out.txt 2>err.txt
[ $? = 1 ] && grep -q "cannot write to limited.bin" err.txt || fail "a failed write was not reported: $(cat err.txt)"

# The seed is read exactly in all 64 bits: a leading zero changes nothing.
status 0 "$datagen" --out seed-a.bin --games 2 --workers 1 --nodes 200 --seed 18446744073709551615
status 0 "$datagen" --out seed-b.bin --games 2 --workers 1 --nodes 200 --seed 018446744073709551615
cmp -s seed-a.bin seed-b.bin || fail "--seed 018446744073709551615 played other games than 18446744073709551615"

status 0 "$datagen" --out games.bin --games 6 --workers 2 --nodes 200 --seed 3

# Every number of the trainer is finite and in its range, or refused with its name.
while read -r option value; do
    status 2 "$trainer" --data games.bin --out net.nnue "$option" "$value"
    grep -q -- "$option: '$value'" err.txt || fail "trainer $option $value: the refusal does not name it"
done <<'EOF'
--lr nan
--lr inf
--lr -1
--lr 0
--lr 2
--lr 1e-50
--lr-decay 0
--lr-decay nan
--lambda 1.5
--lambda nan
--lambda-end -0.1
--win-scale 0
--win-scale inf
--feature-decay -1
--feature-decay nan
--feature-decay-halflife -1
--input-sparsity nan
--input-sparsity -1e-4
--threads 0
--threads 100000
--batch 0
--epochs -1
--skip-plies -1
--validation-every -1
--max-positions -1
--max-score -5
EOF
status 2 "$trainer" --data games.bin --out net.nnue --lr 0.5 --feature-decay 8
grep -q -- '--lr times --feature-decay' err.txt || fail "a decay step past 1 was not refused"
# The ends of the ranges are taken (the fit reads the data and stops).
status 0 "$trainer" --data games.bin --fit-win-scale --threads 1 --lr 1 --lr-decay 1 --lambda 1 --win-scale 0.001 \
    --feature-decay 1 --input-sparsity 0 --max-score 0 --validation-every 0
status 2 "$trainer" --data games.bin --out net.nnue --validation-every 0 --threads 1
grep -q -- 'lower --batch' err.txt || fail "too small a data set did not name --batch"
# Two runs into one CSV: one header, a line per epoch.
for run in 1 2; do
    status 0 "$trainer" --data games.bin --out net.nnue --csv loss.csv --epochs 1 --batch 100 --threads 1
done
[ "$(grep -c '^epoch' loss.csv)" = 1 ] || fail "the CSV has $(grep -c '^epoch' loss.csv) headers"
[ "$(wc -l <loss.csv)" = 3 ] || fail "the CSV has $(wc -l <loss.csv) lines, not a header and two epochs"

# The rating tool refuses a missing file and a bad or unknown anchor, and writes no CSV then.
printf '[White "A"]\n[Black "B"]\n[Result "1-0"]\n\n1. e4 1-0\n[White "B"]\n[Black "A"]\n[Result "1/2-1/2"]\n' >games.pgn
status 2 "$rating" missing.pgn
status 2 "$rating" --anchor A games.pgn
status 2 "$rating" --anchor A=20x0 games.pgn
status 2 "$rating" --anchor C=2000 --csv ratings.csv games.pgn
[ ! -e ratings.csv ] || fail "rating with an unknown anchor left a CSV file"
status 0 "$rating" --anchor B=2000 --csv ratings.csv - <games.pgn
# Each --anchor takes one value: the files after it are still files.
status 0 "$rating" --anchor B=2000 games.pgn games.pgn
grep -q '^A  *4 ' out.txt || fail "rating with files after --anchor did not read both: $(cat out.txt)"
[ "$(head -n 1 ratings.csv | cut -d, -f1-7)" = "player,games,score,wins,draws,losses,rating" ] ||
    fail "the ratings CSV header is $(head -n 1 ratings.csv)"
grep -q '^A,2,75.0,1,1,0,2190.8,' ratings.csv || fail "A's 75% against B at 2000 is not 2190.8: $(cat ratings.csv)"

[ $failed = 0 ] && echo "command lines: all checks passed"
exit $failed
