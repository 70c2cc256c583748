#!/usr/bin/env bash
# Builds build-tsan/ with ThreadSanitizer, only the tests of the threaded
# code (CTest label "threads") and what they need, and runs them; the first
# report fails its test. KELVO_JOBS sets the build's and the run's jobs
# (all cores). Arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${KELVO_JOBS:-$(nproc)}"
bash scripts/install-deps.sh
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVO_TSAN=ON -DKELVO_WARNINGS_AS_ERRORS=ON "$@"
cmake --build build-tsan -j"$jobs" --target kelvo_thread_tests
cd build-tsan
ctest -j"$jobs" -L threads --output-on-failure
