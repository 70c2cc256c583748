#!/usr/bin/env bash
# run.sh [--without-trading | --hkstock | --configs <Configs.xml>] [program arguments...]
# Installs what is missing, builds the program, its plug-in, the
# demonstration scripts and the demonstration centre with all cores, and
# runs them (run-built.sh): the centre on loopback when nothing listens on
# the build's login port (log in as demo / demo123), the program on a
# virtual display of its own when there is no display, on a private bus
# with a keyring of its own when there is no session bus.
# KELVO_CENTRE_OPTIONS holds options for the centre it starts, e.g.
# KELVO_CENTRE_OPTIONS="--update newer" to be offered an update.
#
# Each build has a tree of its own: build/ the shipped Configs.xml;
# with --without-trading build-without-trading/, whose configuration is the
# shipped one without its trading section (written at configure time as
# build/without-trading/Configs.xml), so the registration page and the
# password dialog are the program's own; with --hkstock build-hkstock/ with
# demo/hkstock/Configs.xml (the shipped sysInfo with
# F_USE_HKSTOCK_INTERFACE, no trading), whose centre takes the HK-stock
# path; with --configs build-configs/ with the given Configs.xml (GBK).
set -euo pipefail
called_from=$PWD
cd "$(dirname "$0")/.."
root="$PWD"
shipped="$root/resources/selfconf/Configs.xml"
tree=build
config=""
targets=(KelvoAnalyst KelvoTradeSystem0 KelvoDemoScripts KelvoDemoCentre)
case "${1:-}" in
  --without-trading)
    shift
    tree=build-without-trading
    config="$root/build/without-trading/Configs.xml"
    targets=(KelvoAnalyst KelvoDemoScripts KelvoDemoCentre)
    ;;
  --hkstock)
    shift
    tree=build-hkstock
    config="$root/demo/hkstock/Configs.xml"
    targets=(KelvoAnalyst KelvoDemoScripts KelvoDemoCentre)
    ;;
  --configs)
    if [ $# -lt 2 ] || ! config=$(cd "$called_from" && realpath -e -- "$2" 2>/dev/null) || [ ! -f "$config" ]; then
      echo "run.sh: --configs takes a Configs.xml file, not \"${2:-}\"" >&2
      exit 2
    fi
    shift 2
    tree=build-configs
    ;;
esac
bash scripts/install-deps.sh
if [ "$tree" = build ] || [ "$tree" = build-without-trading ]; then
  # build/ always holds the shipped configuration; the one without trading
  # is written when it is configured.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_CONFIGS_XML="$shipped"
fi
if [ "$tree" = build ]; then
  cmake --build build -j"$(nproc)" --target "${targets[@]}"
else
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DKELVO_CONFIGS_XML="$config"
  cmake --build "$tree" -j"$(nproc)" --target "${targets[@]}"
fi
exec bash scripts/run-built.sh "$tree" "$@"
