#!/usr/bin/env bash
# Installs what is missing, builds build/ and runs every test. Arguments go to
# CMake, e.g. -DKELVO_WARNINGS_AS_ERRORS=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh "$@"
cd build
ctest -j"$(nproc)" --output-on-failure
