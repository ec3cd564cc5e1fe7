#!/usr/bin/env bash
# Writes the results of PGN games without their moves: each game's tags (players, result, time
# control, termination, length) and its result, which is all tools/rating reads. A calibration's
# results kept this way are small enough to keep beside its table, and can be rated again with
# the games of later runs.
#
#   tools/strength/game_results.sh GAMES.pgn... > results.pgn
set -euo pipefail
(($#)) || { echo "usage: $0 GAMES.pgn... (the results go to standard output)" >&2; exit 2; }
awk '
    /^\[(Date|White|Black|Result|TimeControl|Termination|PlyCount) / {
        print
        if ($1 == "[Result") { result = $2; gsub(/[]"]/, "", result) }
        tags = 1
        next
    }
    /^\[/ { next }
    tags && /^[[:space:]]*$/ { next }
    tags { print ""; print result; print ""; tags = 0 }
' "$@"
