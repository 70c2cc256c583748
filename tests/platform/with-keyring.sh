#!/bin/sh
# Runs a command on a private session bus with an unlocked keyring of its
# own (gnome-keyring, secrets only) in a temporary home; works as root and
# without a display. The bus and the keyring end with the command.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data/keyrings"
HOME=$home XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home dbus-run-session -- sh -c '
  printf kelvo | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' keyring "$@"
