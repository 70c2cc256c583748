#!/usr/bin/env bash
# run-built.sh <tree> [program arguments...]
# run.sh's part once a tree is built: runs the program of <tree>/bin from
# its own folder, where it looks for its plug-in and its "scripts/" folder.
#
# When nothing listens on the build's login port, the demonstration centre
# is started first, with the options in KELVO_CENTRE_OPTIONS, and the
# program only once the centre says that every one of its servers listens;
# when the centre cannot start, its reason is printed and the run ends
# with 1. Without a display the program runs on a virtual display of its
# own (with-xvfb.sh), logs in as demo by itself and leaves a picture of the
# screen in <tree>/run/screen.png (run-headless.sh); without a session bus
# it runs on a private one with a keyring of its own (with-keyring.sh). The
# program keeps the user's own data folder either way.
#
# The centre, the display, the bus and the keyring run in sessions of their
# own, and the signals the script gets are handed to the program alone
# (hand-signals.sh): on Ctrl+C it ends in its own order; then the display
# and the bus are stopped, and the centre last. The centre's
# log is <tree>/run/KelvoDemoCentre.log.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
. "$scripts/hand-signals.sh"
tree=$(cd "${1:?usage: run-built.sh <tree> [program arguments...]}" && pwd)
shift
bin="$tree/bin"
run="$tree/run"
mkdir -p "$run"

centre=""
stop_centre() {
  if [ -n "$centre" ]; then
    kill "$centre" 2>/dev/null || true
    wait "$centre" 2>/dev/null || true
    echo "Demonstration centre stopped."
  fi
}
trap stop_centre EXIT
# A signal while it sets up ends the script, and the centre with it.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The centre reads the login port from the configuration compiled into the
# build, as the program does; its help names it.
port=$("$bin/KelvoDemoCentre" --help | sed -n 's/.*--login-port.*(default \([0-9]*\).*/\1/p')
listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Said by the centre once every one of its servers listens.
ready_line='^KelvoDemoCentre (pid [0-9]*) on 127\.0\.0\.1: '
patience=120
if listening "$port"; then
  echo "Something already listens on 127.0.0.1:$port; using it as the centre."
else
  log="$run/KelvoDemoCentre.log"
  # KELVO_CENTRE_OPTIONS is split on blanks on purpose: several options may be given.
  # shellcheck disable=SC2086
  setsid "$bin/KelvoDemoCentre" ${KELVO_CENTRE_OPTIONS:-} >"$log" 2>&1 &
  centre=$!
  for _ in $(seq $((patience * 10))); do
    grep -q "$ready_line" "$log" && break
    kill -0 "$centre" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q "$ready_line" "$log"; then
    if kill -0 "$centre" 2>/dev/null; then
      echo "The demonstration centre did not say within $patience s that its servers listen; stopping it." >&2
      kill "$centre" 2>/dev/null || true
    fi
    code=0
    wait "$centre" || code=$?
    centre=""
    echo "The demonstration centre did not start (exit status $code). It said:" >&2
    cat "$log" >&2
    option=$(grep -o -e '--[a-z]*-port' "$log" | head -n 1 || true)
    if grep -q 'Configs\.xml' "$log"; then
      echo "A build of its own with another Configs.xml: bash scripts/run.sh --configs <file> (docs/builds.md)." >&2
    elif [ -n "$option" ]; then
      echo "run.sh gives the centre the options in KELVO_CENTRE_OPTIONS, e.g." >&2
      echo "  KELVO_CENTRE_OPTIONS=\"$option 0\" bash scripts/run.sh" >&2
    fi
    exit 1
  fi
  echo "Demonstration centre started on 127.0.0.1:$port (pid $centre, log $log)."
  echo "It stands in for a real centre on this machine. Log in as demo / demo123."
fi

runner=()
headless=()
if [ -z "${DISPLAY:-}" ]; then
  picture="$run/screen.png"
  echo "No display (DISPLAY is not set): running the program on a virtual 1600x900 display of its own,"
  echo "logged in as demo by itself; a picture of the screen goes to $picture"
  echo "every 3 seconds until you stop it (Ctrl+C)."
  runner=(bash "$scripts/with-xvfb.sh" 1600x900x24)
  headless=(bash "$scripts/run-headless.sh" "$picture")
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "No session bus: running the program on a private one with a keyring of its own,"
  echo "which forgets the remembered passwords when the program ends."
  runner+=(bash "$scripts/with-keyring.sh")
fi
cd "$bin"
status=0
run_handing_signals "${runner[@]}" "${headless[@]}" ./KelvoAnalyst "$@" || status=$?
echo "The program ended (exit status $status)."
exit "$status"
