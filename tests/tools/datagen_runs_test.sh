#!/bin/sh
# What a generator run leaves behind when it is cut short: the records of games 0 to N-1,
# byte for byte those of a complete run of N games, and one line that says why it ended.
# Without MPIRUN: the ordinary build, stopped by SIGINT. With MPIRUN (the cluster build, e.g.
# "mpirun --oversubscribe -np"): 3 ranks write what one process with 3 workers writes, and a
# rank killed mid-run ends the run with a line naming it.
# Usage: datagen_runs_test.sh DATAGEN SCRATCH_DIR [MPIRUN...]
set -u
datagen=$1 dir=$2
shift 2
failed=0
fail() { echo "FAILED: $*"; failed=1; }
mkdir -p "$dir" && cd "$dir" && rm -f ./*.bin ./*.txt
games="--nodes 300 --seed 5"

# Starts a long run in the background (its process id in $run) and waits for its first record.
start_long_run() {
    "$@" --out cut.bin --games 100000 $games 2>err.txt &
    run=$!
    tries=0
    while [ ! -s cut.bin ] && [ $tries -lt 600 ] && kill -0 $run 2>/dev/null; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -s cut.bin ] || fail "no record written by: $*"
}

# The cut file must be the first N games of the run, N read from the last line.
check_prefix() {
    kept=$(tr '\r' '\n' <err.txt | sed -n 's/.* \([0-9][0-9]*\) of 100000 games written.*/\1/p' | tail -1)
    [ -n "$kept" ] || { fail "no count of the games written"; cat err.txt; return; }
    if [ "$kept" -gt 0 ]; then
        "$datagen" --out whole.bin --games "$kept" --workers 2 $games 2>/dev/null
        cmp -s cut.bin whole.bin || fail "the $kept games written are not the first $kept of the run"
    else
        [ ! -s cut.bin ] || fail "a run with no game written left records"
    fi
}

if [ $# = 0 ]; then
    start_long_run "$datagen" --workers 2
    kill -INT $run
    wait $run
    status=$?
    [ $status = 130 ] || fail "a run stopped by SIGINT exited with $status, not 130"
    grep -q '^datagen: stopped by SIGINT: ' err.txt || { fail "no line for the stop"; cat err.txt; }
    check_prefix
else
    "$@" 3 "$datagen" --out ranks.bin --games 12 --workers 1 $games 2>/dev/null || fail "3 ranks failed"
    "$datagen" --out one.bin --games 12 --workers 3 $games 2>/dev/null || fail "one process failed"
    cmp -s ranks.bin one.bin || fail "3 ranks wrote other bytes than one process with 3 workers"

    start_long_run "$@" 3 "$datagen" --workers 1
    rank2=""
    for child in $(pgrep -P $run); do
        tr '\0' '\n' <"/proc/$child/environ" | grep -qx 'OMPI_COMM_WORLD_RANK=2' && rank2=$child
    done
    [ -n "$rank2" ] || fail "rank 2 not found among the children of mpirun"
    kill -KILL $rank2
    wait $run
    [ "$(grep -c '^datagen: rank 2 on .* ended unexpectedly; the run stops with ' err.txt)" = 1 ] ||
        { fail "not one line naming rank 2"; cat err.txt; }
    check_prefix
fi

[ $failed = 0 ] && echo "datagen runs: all checks passed"
exit $failed
