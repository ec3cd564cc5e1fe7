#!/bin/sh
# A short match of the engine against itself with one option changed: it must end without a
# fault, its summary must account for every game in its W/D/L and in its pair counts alike, and
# the game log must hold a well-formed line per game. Then a match against an engine that
# crashes, whose faults must count as its losses.
# Usage: match_test.sh SELFPLAY WORKDIR
set -eu
selfplay=$1
workdir=$2
log=$workdir/match_test.log
games=6
rm -f "$log"
out=$("$selfplay" --match --games $games --modes nodes --nodes 400 --random-plies 8 --concurrency 2 \
      --option2 "Use NNUE=false" --name1 nnue --name2 classical --progress 2 --log "$log")
printf '%s\n' "$out"
fail() { echo "match_test: $*" >&2; exit 1; }

# Result nnue vs classical: 6 games, +W =D -L, score ..., Elo ... (95%, pentanomial over P pairs: a b c d e)
line=$(printf '%s\n' "$out" | grep '^Result nnue vs classical: ') || fail "no result line"
# sed numbers at most nine groups: the counts and the five pair scores are read in two steps.
set -- $(printf '%s\n' "$line" |
         sed -n 's/.*: \([0-9]*\) games, +\([0-9]*\) =\([0-9]*\) -\([0-9]*\), score .* Elo .* over \([0-9]*\) pairs: .*$/\1 \2 \3 \4 \5/p')
[ $# -eq 5 ] || fail "result line not understood: $line"
n=$1 w=$2 d=$3 l=$4 pairs=$5
set -- $(printf '%s\n' "$line" | sed -n 's/.* pairs: \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\))$/\1 \2 \3 \4 \5/p')
[ $# -eq 5 ] || fail "pair scores not understood: $line"
p0=$1 p1=$2 p2=$3 p3=$4 p4=$5
[ "$n" -eq $games ] || fail "$n games counted, $games played"
[ $((w + d + l)) -eq "$n" ] || fail "W+D+L is not the number of games"
[ "$pairs" -eq $((games / 2)) ] && [ $((p0 + p1 + p2 + p3 + p4)) -eq "$pairs" ] || fail "pair counts do not add up"
# Both tallies must give the first engine the same number of half points.
[ $((2 * w + d)) -eq $((p1 + 2 * p2 + 3 * p3 + 4 * p4)) ] || fail "pair scores disagree with W/D/L"
printf '%s\n' "$out" | grep -q '^Faults (games): nnue 0, classical 0$' || fail "no fault line"

[ "$(wc -l < "$log")" -eq $games ] || fail "the log does not hold a line per game"
# <fen>;<1|0|0.5>;<move> <score> ... : six FEN fields, a result, moves each with a score.
awk -F';' 'NF != 3 || split($1, fen, " ") != 6 || $2 !~ /^(1|0|0\.5)$/ { exit 1 }
           { n = split($3, w, " "); if (n == 0 || n % 2) exit 1
             for (i = 1; i <= n; i += 2)
                 if (w[i] !~ /^[a-h][1-8][a-h][1-8][qrbn]?$/ || w[i + 1] !~ /^(-?[0-9]+|m-?[0-9]+|\?)$/) exit 1 }' \
    "$log" || fail "malformed log line"

# An engine that dies at its first search loses every game, as white and as black, and the
# run fails.
crasher=$workdir/match_test_crasher.sh
cat > "$crasher" <<'ENGINE'
#!/bin/sh
while read -r line; do
    case "$line" in
    uci) echo uciok ;;
    isready) echo readyok ;;
    go*) exit 3 ;;
    esac
done
ENGINE
chmod +x "$crasher"
status=0
out=$("$selfplay" --match --games 4 --modes nodes --nodes 400 --engine2 "$crasher") || status=$?
printf '%s\n' "$out"
[ $status -eq 1 ] || fail "a crashing engine gave exit status $status"
printf '%s\n' "$out" | grep -q '^Result first vs second: 4 games, +4 =0 -0, score 100.0%' ||
    fail "the crashing engine's games were not scored as its losses"
printf '%s\n' "$out" | grep -q '^Faults (games): first 0, second 4 (crash 4)$' || fail "crashes not counted"
echo "match_test: ok"
