#!/usr/bin/env bash
# Prints one Markdown row per processor target, all measured in this one run: the bench node
# count, the nodes per second of `bench 16 1 13 default depth classical` and `... depth NNUE`
# (best of RUNS, default 3), and the network evaluations per second after a move and of the
# layers alone from the nnue_inference micro-benchmark (median of RUNS). Targets this processor
# lacks are built and reported as refused. With the ARM cross compiler and qemu-aarch64
# installed, armv8 is measured under the emulator (one run, no micro-benchmark). JOBS limits
# the build's threads.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${RUNS:-3}
jobs=${JOBS:-$(nproc)}
arm_toolchain=cmake/toolchains/aarch64-linux-gnu.cmake

build() {  # build directory, programs, then extra CMake settings
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release "${@:3}" >/dev/null
    cmake --build "$1" -j"$jobs" --target $2 >/dev/null
}
best_nps() {  # the engine command, then the evaluation
    local best=0 nps
    for _ in $(seq "$runs"); do
        nps=$("${@:1:$#-1}" bench 16 1 13 default depth "${!#}" 2>&1 | awk '/^Nodes\/second/ {print $3}')
        ((nps > best)) && best=$nps
    done
    echo "$best"
}
evals_per_second() {  # the micro-benchmark, then the benchmark's name: the median of RUNS
    "$1" --benchmark_filter="^$2\$" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
        2>/dev/null | grep "_median" | grep -o 'evaluations/s=[0-9.]*[kMG]*' | cut -d= -f2
}
row() {  # target name, then the engine command
    local bench
    bench=$("${@:2}" bench 2>&1 | awk '/^Nodes searched/ {print $4}')
    echo "| $1 | $bench | $(best_nps "${@:2}" classical) | $(best_nps "${@:2}" NNUE) | ${evals:-n/a} |"
}

echo "| target | bench nodes | classical nps | NNUE nps | evals/s after a move, layers only |"
echo "|---|---|---|---|---|"
for target in x86-64 x86-64-v2 x86-64-v3 x86-64-avx512 x86-64-avx512-vnni native; do
    dir=build-table-$target
    build "$dir" "corvatine nnue_inference" -DCORVATINE_BENCHMARKS=ON -DCORVATINE_TARGET="$target"
    if refusal=$("$dir/corvatine" quit 2>&1 | grep '^This Corvatine build for'); then
        echo "| $target | refused: $refusal | | | |"
        continue
    fi
    micro=$dir/tools/benchmarks/nnue_inference
    evals="$(evals_per_second "$micro" BM_EvaluateAfterMove), $(evals_per_second "$micro" BM_LayersOnly)"
    row "$target" "$dir/corvatine"
done
if command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null; then
    build build-table-armv8 corvatine -DCMAKE_TOOLCHAIN_FILE=$arm_toolchain -DCORVATINE_TARGET=armv8
    evals="" runs=1 row "armv8 (qemu)" qemu-aarch64 -L /usr/aarch64-linux-gnu build-table-armv8/corvatine
fi
