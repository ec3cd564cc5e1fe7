#!/usr/bin/env bash
# Time to depth and nodes per second of the cluster build for several rank counts: each
# position searched once per rank count from a cleared table, one thread per rank unless
# THREADS says otherwise.
#   tools/cluster/scaling.sh ENGINE DEPTH RANKS...      (e.g. build-cluster/corvatine 20 1 2 4)
# Prints one line per position and rank count, then the geometric-mean speed-up over the
# positions for each rank count against the first.
set -euo pipefail
engine=$1 depth=$2
shift 2
threads=${THREADS:-1}
positions=(
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10"
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19"
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15"
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16"
)
declare -A seconds
printf '%-6s %-4s %10s %12s %10s\n' ranks pos "time (ms)" nodes nps
for ranks in "$@"; do
    for i in "${!positions[@]}"; do
        last=$(printf 'setoption name Threads value %s\nposition fen %s\ngo depth %s\n' \
                      "$threads" "${positions[$i]}" "$depth" |
               mpirun --oversubscribe --allow-run-as-root --bind-to none -np "$ranks" "$engine" 2>/dev/null |
               grep '^info depth' | tail -1)
        time=$(sed -E 's/.* time ([0-9]+).*/\1/' <<<"$last")
        nodes=$(sed -E 's/.* nodes ([0-9]+).*/\1/' <<<"$last")
        nps=$(sed -E 's/.* nps ([0-9]+).*/\1/' <<<"$last")
        seconds[$ranks,$i]=$time
        printf '%-6s %-4s %10s %12s %10s\n' "$ranks" "$((i + 1))" "$time" "$nodes" "$nps"
    done
done
first=$1
for ranks in "$@"; do
    product=1
    for i in "${!positions[@]}"; do
        product=$(awk -v p="$product" -v a="${seconds[$first,$i]}" -v b="${seconds[$ranks,$i]}" 'BEGIN { print p * a / b }')
    done
    awk -v r="$ranks" -v p="$product" -v n="${#positions[@]}" -v f="$first" \
        'BEGIN { printf "ranks %s: time-to-depth speed-up against %s rank(s) %.2f (geometric mean)\n", r, f, p ^ (1 / n) }'
done
