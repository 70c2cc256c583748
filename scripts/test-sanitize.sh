#!/usr/bin/env bash
# Builds build-asan/ (scripts/build-sanitize.sh) and runs every test there;
# the first sanitizer report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-sanitize.sh "$@"
cd build-asan
ctest -j"$(nproc)" --output-on-failure
