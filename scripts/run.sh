#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from its own
# folder, where it looks for its plug-in and its "scripts/" folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build/bin
exec ./KelvoAnalyst "$@"
