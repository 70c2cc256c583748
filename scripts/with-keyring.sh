#!/usr/bin/env bash
# with-keyring.sh [--home] <command> [arguments...]
# Runs a command on a private session bus with an unlocked keyring of its
# own (gnome-keyring, secrets only); works as root and without a display.
# The bus and the keyring keep their files in a temporary folder and end
# with the command, also after Ctrl+C: they run in sessions of their own,
# the terminal's signals are handed to the command alone (hand-signals.sh),
# and the folder goes once the command has ended. The command keeps the user's home and data
# folders; with --home it runs in the keyring's temporary home as well
# (HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR), as tests that look at the
# keyring's files do.
set -euo pipefail
. "$(dirname "$0")/hand-signals.sh"
own_home=false
if [ "${1:-}" = "--home" ]; then
  own_home=true
  shift
fi
folder=$(mktemp -d -t with-keyring.XXXXXX)
bus=""
keyring=""
stop() {
  local pid=$1
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}
finish() {
  stop "$keyring"
  stop "$bus"
  rm -rf "$folder"
}
trap finish EXIT
# A signal while it sets up ends the script, and what it started with it.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mkdir -p "$folder/data/keyrings"
mkfifo "$folder/address"
setsid dbus-daemon --session --nofork --address="unix:dir=$folder" --print-address=3 \
  3>"$folder/address" 2>"$folder/bus.log" &
bus=$!
address=""
read -r -t 60 address <"$folder/address" || true
if [ -z "$address" ]; then
  echo "with-keyring.sh: the session bus did not start:" >&2
  cat "$folder/bus.log" >&2
  exit 1
fi
home=(HOME="$folder" XDG_DATA_HOME="$folder/data" XDG_RUNTIME_DIR="$folder")
printf kelvo | env "${home[@]}" DBUS_SESSION_BUS_ADDRESS="$address" \
  setsid gnome-keyring-daemon --foreground --unlock --components=secrets >"$folder/keyring.log" 2>&1 &
keyring=$!
# The command finds the keyring on the bus once the daemon owns its name.
if ! gdbus wait --address "$address" --timeout 60 org.freedesktop.secrets >/dev/null 2>&1; then
  echo "with-keyring.sh: the keyring did not start:" >&2
  cat "$folder/keyring.log" >&2
  exit 1
fi

if $own_home; then
  export "${home[@]}"
fi
export DBUS_SESSION_BUS_ADDRESS="$address"
status=0
run_handing_signals "$@" || status=$?
exit "$status"
