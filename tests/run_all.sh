#!/usr/bin/env bash
# Builds the Release configuration and runs every test, then builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the tests again there, then once more with assert() kept
# (with a perft and the searches of the benchmark), then the cluster build (Open MPI) with its
# tests under mpirun, and last a ThreadSanitizer build of the search tests that run one thread
# per engine (among them two engines searching side by side).
# Prints each skipped test with its reason, one summary line per build and a verdict; fails if
# any build or test fails.
# CORVATINE_SYZYGY_DIR, when set, names the folder of the tablebase files the tests read;
# CORVATINE_JOBS, when set, the number of compiler and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/job_count.sh
jobs=$(job_count "$(nproc)")
tables=()
if [[ -n "${CORVATINE_SYZYGY_DIR:-}" ]]; then
    tables=("-DCORVATINE_SYZYGY_DIR=$CORVATINE_SYZYGY_DIR")
fi

summaries=()
total_passed=0 total_failed=0 total_skipped=0 broken_builds=0

# build_and_test <name> <build dir> <environment for ctest> <cmake settings...>
# Builds every target and runs every test, or where build_targets and test_label are set only
# those targets and the tests with that label.
build_targets=() test_label=()
build_and_test() {
    local name=$1 dir=$2 environment=$3
    shift 3
    local targets=()
    ((${#build_targets[@]})) && targets=(--target "${build_targets[@]}")
    if ! cmake -S . -B "$dir" "${tables[@]}" "$@" || ! cmake --build "$dir" -j"$jobs" "${targets[@]}"; then
        summaries+=("$name: the build failed")
        broken_builds=$((broken_builds + 1))
        return
    fi
    local output="$dir/ctest-output.txt"
    # shellcheck disable=SC2086  # the environment is a list of assignments
    env $environment ctest --test-dir "$dir" "${test_label[@]}" --output-on-failure -j"$jobs" | tee "$output" || true

    # ctest's own lines: "  7/263 Test  #12: Name ......   Passed    0.05 sec".
    local passed failed skipped
    passed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec' "$output" || true)
    skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Skipped|Not Run \(Disabled\))' "$output" || true)
    failed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*' "$output" || true)
    failed=$((failed - skipped))
    if ! grep -qE '^[0-9]+% tests passed' "$output"; then
        failed=$((failed + 1))  # ctest itself did not finish
    fi
    # The reason of every skip: the line after a test's "Skipped" line, or the line itself.
    awk -v build="$name" '
        /^[0-9]+\/[0-9]+ Testing: / { test = $3 }
        /: Skipped$/ { getline reason; print build " skipped " test ": " reason }
        /^Skipped: / { print build " skipped " test ": " substr($0, 10) }
    ' "$dir/Testing/Temporary/LastTest.log"

    summaries+=("$name: $passed passed, $failed failed, $skipped skipped")
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    total_skipped=$((total_skipped + skipped))
}

build_and_test "Release build" build-release "" -DCMAKE_BUILD_TYPE=Release
# A refused allocation must reach the engine's own failure message, not end in the sanitizer.
build_and_test "Sanitizer build" build-sanitize "ASAN_OPTIONS=allocator_may_return_null=1" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVATINE_SANITIZE=ON

# assert() kept: the position's state is checked against its board after every move and
# take-back, through the tests and a perft of the benchmark positions.
build_and_test "Assertion build" build-asserts "" -DCMAKE_BUILD_TYPE=Release -DCORVATINE_ASSERTS=ON
if ! build-asserts/corvatine bench 16 1 5 default perft >/dev/null; then
    summaries+=("Assertion build: the perft of the benchmark positions failed")
    total_failed=$((total_failed + 1))
fi
# The searches of `bench`, network and classical, with every check on: they must finish and
# count the nodes the Release build counts.
for evaluation in NNUE classical; do
    counts=()
    for dir in build-release build-asserts; do
        counts+=("$("$dir/corvatine" bench 16 1 13 default depth "$evaluation" 2>&1 >/dev/null |
                   grep 'Nodes searched' || true)")
    done
    if [[ -z "${counts[1]}" || "${counts[0]}" != "${counts[1]}" ]]; then
        summaries+=("Assertion build: $evaluation bench gave '${counts[1]}', the Release build '${counts[0]}'")
        total_failed=$((total_failed + 1))
    fi
done

# The cluster build: the engine and its tests under mpirun with 2 and 3 ranks, and the data
# generator under mpirun; the rest of its code is the Release build's, tested above.
build_targets=(corvatine cluster_tests datagen) test_label=(-L cluster)
build_and_test "Cluster build" build-cluster "" -DCMAKE_BUILD_TYPE=Release -DCORVATINE_CLUSTER=ON
build_targets=() test_label=()

# ThreadSanitizer: the searches of one-thread engines, alone and side by side in one process. The
# helpers of one engine share its table without locks (a torn entry fails its key check), which
# the sanitizer would report, so no test with helper threads runs here.
build_targets=(search_tests)
test_label=(-R '^((TwoEngines|RootSearch|NodeSearch)\.|ThreadPoolTest\.(BestThreadVote|SecondSearch))')
build_and_test "ThreadSanitizer build" build-tsan "TSAN_OPTIONS=halt_on_error=1" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVATINE_TSAN=ON
build_targets=() test_label=()

echo
printf '%s\n' "${summaries[@]}"
verdict="$total_passed passed, $total_failed failed, $total_skipped skipped"
if ((broken_builds)); then
    verdict+=", $broken_builds build(s) broken"
fi
if ((total_failed || broken_builds)); then
    echo "FAILED: $verdict"
    exit 1
fi
echo "PASSED: $verdict"
