#!/usr/bin/env bash
# with-xvfb.sh <screen, e.g. 1600x900x24> <command> [arguments...]
# Runs the command on a virtual X display of its own and stops the display
# once the command has ended, also after Ctrl+C: the server runs in a
# session of its own, the terminal's signals are handed to the command
# alone (hand-signals.sh), and the command ends on a display that is still
# there. Xvfb picks a free
# display number itself and names it once it accepts connections
# (-displayfd): "xvfb-run -a" guesses a number from the lock files and,
# when its tries run out among other runs starting at the same moment, runs
# the command on a display it does not own, where another run's window
# manager may already hold the screen. The server never resets (-noreset):
# by default it does when its last client leaves, and a test's next client
# (the window manager's probe, a program) connecting meanwhile is refused.
# Keys do not repeat (-r): no one holds a key on this display, and a typing
# tool that a busy machine stalls between a key's press and its release
# would otherwise type the key again and again (a login typed in then sends
# a wrong password).
set -euo pipefail
. "$(dirname "$0")/hand-signals.sh"
screen="$1"
shift
folder=$(mktemp -d -t with-xvfb.XXXXXX)
server=""
number=""
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    [ -n "$number" ] && echo "with-xvfb.sh: display :$number stopped" >&2
  fi
  rm -rf "$folder"
}
trap finish EXIT
# A signal while it sets up ends the script, and what it started with it.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The server reads every cookie of its file at start: the client's entry
# for the display number follows once that number is known.
cookie=$(mcookie)
touch "$folder/auth"
xauth -q -f "$folder/auth" add :0 . "$cookie"
mkfifo "$folder/number"
setsid Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -nolisten unix -noreset -r -auth "$folder/auth" \
  3>"$folder/number" 2>"$folder/Xvfb.log" &
server=$!
read -r -t 60 number <"$folder/number" || true
if [ -z "$number" ] || ! kill -0 "$server" 2>/dev/null; then
  number=""
  echo "with-xvfb.sh: Xvfb did not start:" >&2
  cat "$folder/Xvfb.log" >&2
  exit 1
fi
xauth -q -f "$folder/auth" add ":$number" . "$cookie"
echo "with-xvfb.sh: display :$number" >&2

export DISPLAY=":$number" XAUTHORITY="$folder/auth"
status=0
run_handing_signals "$@" || status=$?
# What the server said, beside a failed command's own account.
if [ "$status" -ne 0 ]; then
  echo "with-xvfb.sh: the server's messages:" >&2
  cat "$folder/Xvfb.log" >&2
fi
exit "$status"
