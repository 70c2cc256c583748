#!/usr/bin/env bash
# Installs what is missing and builds everything into build-asan/ with
# AddressSanitizer and UndefinedBehaviorSanitizer and warnings as errors.
# Arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVO_SANITIZE=ON -DKELVO_WARNINGS_AS_ERRORS=ON "$@"
cmake --build build-asan -j"$(nproc)"
