#!/usr/bin/env bash
# Installs what is missing and builds everything into build/ with all cores.
# Arguments go to CMake. build/ holds the shipped Configs.xml; another one
# gets a tree of its own (bash scripts/run.sh --configs <file>).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_CONFIGS_XML="$PWD/resources/selfconf/Configs.xml" "$@"
cmake --build build -j"$(nproc)"
