#!/usr/bin/env bash
# Installs what is missing, builds the program, its plug-in, the
# demonstration scripts and the demonstration centre with all cores, and
# runs the program from its own folder, where it looks for its plug-in and
# its "scripts/" folder. When nothing listens on the build's login port, the
# demonstration centre (a stand-in for a real centre, on loopback) is
# started first and stopped by its pid when the program ends: log in as
# demo / demo123. Without a display the program runs under "xvfb-run -a",
# logs in as demo by itself and leaves a picture of the screen in
# build/run/screen.png every few seconds (scripts/run-headless.sh).
# Without a session bus it starts a private one with an unlocked keyring for
# the program's remembered passwords. With --without-trading (first
# argument) it builds and runs build-without-trading/, whose configuration
# is the shipped one without its trading section (written at configure time
# as build/without-trading/Configs.xml): the registration page and the
# password dialog are the program's own there. With --hkstock (first
# argument) it builds and runs build-hkstock/ with demo/hkstock/Configs.xml
# (the shipped sysInfo with F_USE_HKSTOCK_INTERFACE, no trading) and starts
# the centre in its HK-stock mode. Other arguments go to the program.
# KELVO_CENTRE_OPTIONS holds options for the centre it starts, e.g.
# KELVO_CENTRE_OPTIONS="--update newer" to be offered an update.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
tree=build
config=""
centre_args=()
if [ "${1:-}" = "--without-trading" ]; then
  shift
  tree=build-without-trading
  config="$root/build/without-trading/Configs.xml"
elif [ "${1:-}" = "--hkstock" ]; then
  shift
  tree=build-hkstock
  config="$root/demo/hkstock/Configs.xml"
  centre_args=(--hkstock)
fi
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "$tree" = build ]; then
  cmake --build build -j"$(nproc)" --target KelvoAnalyst KelvoTradeSystem0 KelvoDemoScripts KelvoDemoCentre
else
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DKELVO_CONFIGS_XML="$config"
  cmake --build "$tree" -j"$(nproc)" --target KelvoAnalyst KelvoDemoScripts KelvoDemoCentre
fi

bin="$root/$tree/bin"
# The centre reads the login port from the configuration compiled into the
# build, as the program does; its help names it.
port=$("$bin/KelvoDemoCentre" --help | sed -n 's/.*--login-port.*(default \([0-9]*\).*/\1/p')
listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

centre_pid=""
stop_centre() {
  if [ -n "$centre_pid" ]; then
    kill "$centre_pid" 2>/dev/null || true
    wait "$centre_pid" 2>/dev/null || true
    centre_pid=""
  fi
}
trap stop_centre EXIT

if listening "$port"; then
  echo "Something already listens on 127.0.0.1:$port; using it as the centre."
else
  log="$root/$tree/KelvoDemoCentre.log"
  # KELVO_CENTRE_OPTIONS is split on blanks on purpose: several options may be given.
  # shellcheck disable=SC2086
  "$bin/KelvoDemoCentre" "${centre_args[@]}" ${KELVO_CENTRE_OPTIONS:-} >"$log" 2>&1 &
  centre_pid=$!
  for _ in $(seq 100); do
    listening "$port" && break
    if ! kill -0 "$centre_pid" 2>/dev/null; then
      centre_pid=""
      echo "The demonstration centre did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "Demonstration centre started on 127.0.0.1:$port (pid $centre_pid, log $log)."
  echo "It stands in for a real centre on this machine. Log in as demo / demo123."
fi

runner=()
headless=()
if [ -z "${DISPLAY:-}" ]; then
  picture="$root/build/run/screen.png"
  echo "No display (DISPLAY is not set): running the program on a virtual 1600x900 display (xvfb-run -a),"
  echo "logged in as demo by itself; a picture of the screen goes to $picture"
  echo "every 3 seconds until you stop it (Ctrl+C)."
  runner=(xvfb-run -a -s "-screen 0 1600x900x24")
  headless=(bash "$root/scripts/run-headless.sh" "$picture")
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "No session bus: running the program on a private one with a keyring of its own."
  runner+=("$root/tests/platform/with-keyring.sh")
fi
cd "$bin"
status=0
"${runner[@]}" "${headless[@]}" ./KelvoAnalyst "$@" || status=$?
exit "$status"
