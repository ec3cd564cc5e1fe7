#!/usr/bin/env bash
# Builds and tests the processor targets beside the default one: x86-64-v3 with every unit and
# end-to-end test; the network tests of the other x86 targets, run where this processor has
# their instruction sets and otherwise skipped with the reason; armv8 cross-built with its unit
# and end-to-end tests, `go perft 5` and `bench` run under qemu-aarch64; the network tests of
# armv8-dotprod under qemu-aarch64. The engines of every target must count the same perft and
# bench nodes as the default build. Ends with a verdict line; fails if any build or test fails.
# CORVATINE_JOBS, when set, is the number of compiler and test jobs (default: the cores, at most 6).
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/job_count.sh
jobs=$(nproc)
jobs=$(job_count $((jobs < 6 ? jobs : 6)))
failed=0
failures=()
arm_toolchain=cmake/toolchains/aarch64-linux-gnu.cmake

configure() { cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release "${@:2}" >/dev/null; }
# The engine and the unit and end-to-end test programs; the developer tools and their tests
# stay with the default build.
programs=(--target corvatine platform_tests board_tests nnue_tests tablebases_tests eval_tests search_tests uci_tests)
tool_tests='^(selfplay_|datagen_|protocol_fuzz_|tools_tests)'
fail() {
    echo "FAILED: $*"
    failed=1
    failures+=("$*")
}
# A build or command that fails ends the script (set -e): the verdict says so too.
verdict_given=""
trap '[[ -n $verdict_given ]] || echo "FAILED: a build or command of the targets stopped the run"' EXIT

# The fingerprints of a build: the perft count and the bench node count.
fingerprint() { "$@" go perft 5 | grep '^Nodes searched'; "$@" bench 2>&1 | grep '^Nodes searched'; }
configure build-release
cmake --build build-release -j"$jobs" --target corvatine
reference=$(fingerprint build-release/corvatine)
echo "default build: ${reference//$'\n'/, }"
same_counts() {
    local counts
    counts=$(fingerprint "${@:2}")
    echo "$1: ${counts//$'\n'/, }"
    [ "$counts" = "$reference" ] || fail "$1 counts other nodes than the default build"
}

# x86-64-v3: every unit and end-to-end test.
configure build-x86-64-v3 -DCORVATINE_TARGET=x86-64-v3
cmake --build build-x86-64-v3 -j"$jobs" "${programs[@]}"
ctest --test-dir build-x86-64-v3 --output-on-failure -j"$jobs" -E "$tool_tests" || fail "x86-64-v3 tests"
same_counts x86-64-v3 build-x86-64-v3/corvatine

# The other x86 network kernels against the scalar reference. A test program built for
# instruction sets this processor lacks refuses to start and says why.
for target in x86-64-v2 x86-64-avx512 x86-64-avx512-vnni; do
    configure build-$target -DCORVATINE_TARGET=$target
    cmake --build build-$target -j"$jobs" --target nnue_tests
    # The refusing program exits with a failure, so its words are looked for apart from its status.
    listing=$(build-$target/tests/nnue_tests --gtest_list_tests 2>&1) || true
    if refusal=$(grep '^This Corvatine build for' <<<"$listing"); then
        echo "SKIPPED $target network tests: $refusal"
    else
        build-$target/tests/nnue_tests --gtest_brief=1 || fail "$target network tests"
    fi
done

# ARM: cross-built, run under the emulator that the toolchain file names.
if ! command -v aarch64-linux-gnu-g++ >/dev/null || ! command -v qemu-aarch64 >/dev/null; then
    echo "SKIPPED armv8 and armv8-dotprod: g++-aarch64-linux-gnu and qemu-user are not installed"
    [ -z "${CI:-}" ] || fail "the ARM targets need g++-aarch64-linux-gnu and qemu-user in CI"
else
    configure build-armv8 -DCMAKE_TOOLCHAIN_FILE=$arm_toolchain -DCORVATINE_TARGET=armv8
    cmake --build build-armv8 -j"$jobs" "${programs[@]}"
    # Five hundred emulated threads outrun the test's time limit on a small machine, and an
    # address-space limit starves the emulator itself before the engine; thread-pool sizes and
    # allocation failures do not depend on the processor and are tested by the other builds.
    ctest --test-dir build-armv8 --output-on-failure -j"$jobs" \
        -E "$tool_tests|SearchRobustness.ThreadAndTableSizesCanChangeBetweenSearches|ProtocolFaults.RefusedMemoryEndsWithTheEnginesOwnMessage" ||
        fail "armv8 tests"
    same_counts armv8 build-armv8/corvatine-emulated

    configure build-armv8-dotprod -DCMAKE_TOOLCHAIN_FILE=$arm_toolchain -DCORVATINE_TARGET=armv8-dotprod
    cmake --build build-armv8-dotprod -j"$jobs" --target nnue_tests
    qemu-aarch64 -L /usr/aarch64-linux-gnu build-armv8-dotprod/tests/nnue_tests --gtest_brief=1 ||
        fail "armv8-dotprod network tests"
fi

verdict_given=1
if ((failed)); then
    echo "FAILED: ${#failures[@]} check(s): $(IFS=';'; echo "${failures[*]}")"
else
    echo "PASSED: every target's tests, and the same perft and bench node counts as the default build"
fi
exit "$failed"
