#!/usr/bin/env bash
# Cross-builds the Windows executable and test programs with MinGW-w64 and runs them under Wine:
# the unit tests that do not start the engine as a child process, then the engine itself
# against the Linux build (perft and bench node counts), a scripted UCI session with CRLF
# input, the embedded network's message, and tablebase probes through a ';' list of Windows
# paths. Needs g++-mingw-w64-x86-64-posix, wine, wine64 and googletest (see docs/testing.md, "Windows"). The
# tests are switched on in build-windows even where an earlier configuration left them out.
# Ends with a verdict line. CORVATINE_JOBS, when set, is the number of compiler and test jobs
# (default: the cores, at most 6).
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/job_count.sh
jobs=$(nproc)
jobs=$(job_count $((jobs < 6 ? jobs : 6)))
build=build-windows
avx2_build=build-windows-avx2
linux_build=build-release
toolchain=cmake/toolchains/mingw-w64-x86_64.cmake

for tool in x86_64-w64-mingw32-g++-posix wine; do
    command -v "$tool" >/dev/null || { echo "run_windows.sh: $tool is missing (see the Windows sections of docs/building.md and docs/testing.md)" >&2; exit 1; }
done

# A build or command that fails ends the script (set -e): the verdict says so too.
scratch=""
verdict_given=""
finish() {
    [[ -z $scratch ]] || rm -rf "$scratch"
    [[ -n $verdict_given ]] || echo "FAILED: a build or command of the Windows run stopped it"
}
trap finish EXIT
# A build directory made by the engine-only command of docs/building.md has the tests cached off.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCORVATINE_TESTS=ON
cmake --build "$build" -j"$jobs"
# The AVX2 executable: the engine alone, checked by its node counts below.
cmake -S . -B "$avx2_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCORVATINE_TARGET=x86-64-v3 -DCORVATINE_TESTS=OFF
cmake --build "$avx2_build" -j"$jobs" --target corvatine
# The comparisons need the Linux engine (run_all.sh has usually built it already).
cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$linux_build" -j"$jobs" --target corvatine

wine_run=$build/wine-run
windows_engine=$build/corvatine.exe
linux_engine=$linux_build/corvatine
# The first start makes the Wine prefix, which later runs reuse.
"$wine_run" wineboot --init

failed=0
failures=()
fail() {
    echo "FAILED: $*" >&2
    failed=1
    failures+=("${1%%$'\n'*}")
}

# ctest finds no tests without complaint (status 0) where none were built: count them.
if ! ctest --test-dir "$build" -N | grep -qE '^Total Tests: [1-9]'; then
    fail "no Windows test programs were built in $build"
fi
ctest --test-dir "$build" --output-on-failure -j"$jobs" || fail "unit tests under Wine"

# Runs a Windows engine, leaving its standard output in $output and its standard error in
# $errors as Linux text; a CR that is not part of a CR LF (such as a doubled one) is an error.
scratch=$(mktemp -d)
run_windows_engine() {
    local engine=$1 raw
    shift
    raw=$("$wine_run" "$engine" "$@" 2>"$scratch/errors"; echo .)  # the dot keeps the last line end
    raw=${raw%.}
    [[ ${raw//$'\r\n'/} != *$'\r'* ]] || fail "a CR outside CR LF in the output of: $engine $*"
    output=${raw//$'\r\n'/$'\n'}
    errors=$(sed 's/\r$//' "$scratch/errors")
}

# Step 1: move-path counts and the benchmark's node count, the search's fingerprint, of both
# Windows builds (the AVX2 one where this processor has AVX2).
bench_nodes() { grep 'Nodes searched' | tr -dc '0-9' || true; }
perft_linux=$("$linux_engine" go perft 5 | tail -n +2)
bench_linux=$("$linux_engine" bench 2>&1 >/dev/null | bench_nodes)
echo "Linux: perft 5 $(grep 'Nodes searched' <<<"$perft_linux"), bench nodes $bench_linux"
engines=("$windows_engine")
if grep -qw avx2 /proc/cpuinfo; then
    engines+=("$avx2_build/corvatine.exe")
else
    echo "$avx2_build: built, not run (no AVX2 on this processor)"
fi
for engine in "${engines[@]}"; do
    run_windows_engine "$engine" go perft 5
    [[ $(tail -n +2 <<<"$output") == "$perft_linux" ]] || fail "$engine: perft 5 differs from Linux"
    echo "$engine: perft 5 $(grep 'Nodes searched' <<<"$output")"
    run_windows_engine "$engine" bench
    bench=$(bench_nodes <<<"$errors")
    [[ $bench == "$bench_linux" ]] || fail "$engine: bench nodes $bench, Linux $bench_linux"
    echo "$engine: bench nodes $bench"
    run_windows_engine "$engine" compiler
    echo "$engine: $(grep 'settings' <<<"$output")"
done

# Step 2: an interactive session, each reply awaited before the next command, so that output
# the engine does not flush line by line would stall it.
coproc ENGINE { "$wine_run" "$windows_engine"; }
engine_pid=$ENGINE_PID
to_engine=${ENGINE[1]}
from_engine=${ENGINE[0]}
send() { printf '%s\r\n' "$1" >&"$to_engine"; }
session=""
# Reads lines until one matches the pattern; fails after the given seconds.
expect() {
    local pattern=$1 deadline=$((SECONDS + ${2:-20})) line
    while ((SECONDS < deadline)) && IFS= read -r -t $((deadline - SECONDS)) line <&"$from_engine"; do
        [[ $line == *$'\r' && $line != *$'\r\r' ]] || fail "line not ended by one CR LF: ${line@Q}"
        line=${line%$'\r'}
        session+="$line"$'\n'
        [[ $line =~ $pattern ]] && return 0
    done
    fail "no line matching '$pattern' (session so far:"$'\n'"$session)"
    return 1
}
syzygy=$(sed -n 's/^CORVATINE_SYZYGY_DIR:PATH=//p' "$build/CMakeCache.txt")
syzygy_windows="Z:${syzygy//\//\\}"
if expect '^Corvatine ' && send uci && expect '^uciok$' &&
    send "setoption name Hash value 32" && send "setoption name Threads value 2" &&
    send isready && expect '^readyok$' &&
    send ucinewgame && send "position startpos moves e2e4 e7e5 g1f3" &&
    send "go wtime 4000 btime 4000 winc 100 binc 100" && expect '^bestmove [a-h][1-8][a-h][1-8]' 20 &&
    send "go infinite" && expect '^info depth 3 ' && send stop && expect '^bestmove ' 5 &&
    send "setoption name SyzygyPath value C:\\no such tables;$syzygy_windows" &&
    expect '^info string Found [0-9]+ tablebases$' && send quit; then
    grep -q '^option name SyzygyPath type string default <empty>$' <<<"$session" || fail "option list"
    network_line=$(printf 'go depth 1\nquit\n' | "$linux_engine" | grep '^info string NNUE evaluation using' || true)
    [[ -n $network_line ]] && grep -qxF "$network_line" <<<"$session" || fail "the embedded network's message is not Linux's: $network_line"
fi
exec {to_engine}>&-  # end of input quits too, should the session have stopped early
for _ in {1..100}; do
    kill -0 "$engine_pid" 2>/dev/null || break
    sleep 0.1
done
kill "$engine_pid" 2>/dev/null && fail "the session's engine did not end"
wait "$engine_pid" || fail "the session's engine ended with status $?"
echo "session: $(grep -c '' <<<"$session") lines, ends with: $(printf '%s' "$session" | tail -1)"

# Step 3: tablebase results of the known positions of the probe tests, read with `d` through
# a list of two directories (the first one missing), the same as on Linux.
if [[ -f $syzygy/KRvK.rtbw ]]; then
    probes=$(sed -n 's/^ *{"\([^"]*\)", -\{0,1\}[0-9]\{1,\}, -\{0,1\}[0-9]\{1,\}},$/position fen \1\nd/p' \
        tests/tablebases/probe_test.cpp)
    tablebase_lines() { grep -E '^(Fen|Tablebases|info string Found)' | sed 's/\r$//' || true; }
    tb_linux=$(printf 'setoption name SyzygyPath value /no such tables:%s\n%s\n' "$syzygy" "$probes" |
        "$linux_engine" | tablebase_lines)
    tb_windows=$(printf 'setoption name SyzygyPath value C:\\no such tables;%s\r\n%s\r\n' "$syzygy_windows" \
        "${probes//$'\n'/$'\r\n'}" | "$wine_run" "$windows_engine" | tablebase_lines)
    [[ $tb_windows == "$tb_linux" && $(grep -c '^Tablebases DTZ' <<<"$tb_linux") -gt 0 ]] ||
        fail "tablebase probes differ from Linux"$'\n'"$(diff <(echo "$tb_linux") <(echo "$tb_windows"))"
    echo "tablebase probes: $(grep -c '^Fen' <<<"$tb_windows") positions agree, $(head -1 <<<"$tb_windows")"
else
    echo "tablebase probes: skipped, no tables at $syzygy"
fi

verdict_given=1
if ((failed)); then
    echo "FAILED: ${#failures[@]} check(s): $(IFS=';'; echo "${failures[*]}")"
else
    echo "PASSED: unit tests under Wine, the same perft and bench node counts as Linux, the session and the tablebase probes"
fi
exit "$failed"
