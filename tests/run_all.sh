#!/usr/bin/env bash
# Builds the Release configuration and runs every test, then builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the tests again there. Fails if any build or test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
failed=0

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release -j"$jobs"
ctest --test-dir build-release --output-on-failure -j"$jobs" || failed=1

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVATINE_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
# A refused allocation must reach the engine's own failure message, not end in the sanitizer.
ASAN_OPTIONS=allocator_may_return_null=1 ctest --test-dir build-sanitize --output-on-failure -j"$jobs" || failed=1

exit "$failed"
