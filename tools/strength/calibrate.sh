#!/usr/bin/env bash
# Plays a calibration run of the strength limit: the pairings of a schedule between the players
# of a players file, as many small matches at once as there are cores given, each game written
# as PGN for tools/rating. A run can be stopped and started again: finished matches are kept;
# a second run into the same folder (more cores) plays the matches the first has not taken.
#
#   tools/strength/calibrate.sh PLAYERS SCHEDULE OUTDIR CORES [BUILD]
#
# PLAYERS: one player a line, fields separated by '|': name|protocol|program|options, where
#   protocol is "uci" (Corvatine), "uci-foreign" (another UCI engine) or "xboard", program is a
#   path ("corvatine" means BUILD/corvatine) and options are NAME=VALUE separated by ';'.
# SCHEDULE: one pairing a line: name1|name2|games (games rounded up to whole matches of
#   MATCH_GAMES, default 10, each from its own openings).
# OUTDIR: the run's folder (outside the repository): pgn/ and logs/ per match, made as needed.
# CORES: taskset list (e.g. 5-14); one match runs per core.
# Environment: TC (default 60000+600), HASH (64), MATCH_GAMES (10), SEED_BASE (37000).
set -euo pipefail

(($# == 4 || $# == 5)) || { echo "usage: $0 PLAYERS SCHEDULE OUTDIR CORES [BUILD] (see the comment at its top)" >&2; exit 2; }
players_file=$1 schedule_file=$2 out=$3 cores=$4
build=${5:-"$(cd "$(dirname "$0")/../.." && pwd)/build"}
tc=${TC:-60000+600} hash=${HASH:-64} match_games=${MATCH_GAMES:-10} seed_base=${SEED_BASE:-37000}
selfplay=$build/tools/selfplay/selfplay
[[ -x $selfplay ]] || { echo "calibrate: $selfplay is not built (cmake --build $build --target selfplay corvatine)" >&2; exit 2; }
mkdir -p "$out/pgn" "$out/logs"

# The rated opponents come from Debian; a missing one is installed.
source "$(dirname "$0")/../debian_packages.sh"

declare -A protocol program options
while IFS='|' read -r name proto prog opts; do
    [[ -z $name || $name == \#* ]] && continue
    [[ $prog == corvatine ]] && prog=$build/corvatine
    case $prog in
        /usr/games/fairymax | /usr/games/toga2 | /usr/games/ethereal-chess)
            [[ -x $prog ]] || need_debian_packages "$(basename "$prog")" ;;
    esac
    [[ -x $prog ]] || { echo "calibrate: player '$name': $prog is not a program" >&2; exit 2; }
    protocol[$name]=$proto program[$name]=$prog options[$name]=$opts
done < "$players_file"

# The arguments that make player $1 the match's engine number $2.
engine_arguments() {
    local name=$1 side=$2 opt
    [[ -n ${protocol[$name]+set} ]] || { echo "calibrate: no player '$name' in $players_file" >&2; exit 2; }
    local engine_flag=--engine
    [[ $side == 2 ]] && engine_flag=--engine2
    printf '%s\0%s\0--name%s\0%s\0' "$engine_flag" "${program[$name]}" "$side" "$name"
    case ${protocol[$name]} in
        uci) ;;
        uci-foreign) printf -- '--foreign%s\0' "$side" ;;
        xboard) printf -- '--protocol%s\0xboard\0' "$side" ;;
        *) echo "calibrate: player '$name' has an unknown protocol" >&2; exit 2 ;;
    esac
    IFS=';' read -ra opt <<< "${options[$name]}"
    for o in "${opt[@]}"; do
        [[ -n $o ]] && printf -- '--option%s\0%s\0' "$side" "$o"
    done
    return 0
}

# One job a match, a line each: its log name, then the whole selfplay command, NUL-separated
# and base64-encoded. The matches of all pairings are interleaved, so that a run stopped early
# has played some of every pairing.
firsts=() seconds=() counts=()
while IFS='|' read -r first second games; do
    [[ -z $first || $first == \#* ]] && continue
    firsts+=("$first") seconds+=("$second") counts+=("$games")
done < "$schedule_file"
jobs=$(mktemp)
trap 'rm -f "$jobs"' EXIT
for ((round = 0, more = 1; more; round++)); do
    more=0
    for p in "${!firsts[@]}"; do
        ((round * match_games < counts[p])) || continue
        more=1
        # The pairing's names choose its seeds, so that a schedule can be reordered or extended.
        pair_hash=$(printf '%s|%s' "${firsts[p]}" "${seconds[p]}" | cksum | cut -d' ' -f1)
        seed=$((seed_base + 1000 * (pair_hash % 100000) + round))
        label="${firsts[p]// /_}-vs-${seconds[p]// /_}-s$seed"
        [[ -f $out/logs/$label.out ]] && grep -q '^Result ' "$out/logs/$label.out" && continue
        {
            printf '%s\0' "$label" "$selfplay" --match --games "$match_games" --tc "$tc" --hash "$hash" \
                --random-plies 8 --seed "$seed" --concurrency 1 --progress "$match_games" \
                --pgn "$out/pgn/$label.pgn" --event "Corvatine strength calibration"
            engine_arguments "${firsts[p]}" 1
            engine_arguments "${seconds[p]}" 2
        } | base64 -w0
        echo
    done
done > "$jobs"

echo "calibrate: $(wc -l < "$jobs") matches to play on cores $cores" >&2
run_job() {
    local -a job
    mapfile -d '' job < <(base64 -d <<< "$1")
    local label=${job[0]} out=$2 cores=$3 lock
    # Runs started into the same folder share its matches: a match is played once.
    exec {lock}> "$out/logs/$label.lock"
    flock -n "$lock" || return 0
    grep -qs '^Result ' "$out/logs/$label.out" && return 0
    rm -f "$out/pgn/$label.pgn"
    taskset -c "$cores" "${job[@]:1}" > "$out/logs/$label.out" 2>&1 || true
    echo "$(date +%H:%M:%S) $(grep '^Result ' "$out/logs/$label.out" || echo "$label: no result, see its log")"
}
export -f run_job
parallel_matches=$(taskset -c "$cores" nproc)
xargs -a "$jobs" -P "$parallel_matches" -I{} bash -c 'run_job "$@"' _ {} "$out" "$cores"
