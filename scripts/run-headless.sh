#!/usr/bin/env bash
# run-headless.sh <picture> <program> [arguments...]
# run.sh's part without a display, run on the virtual display it is given:
# starts the program, logs in as demo / demo123 by typing into the login
# dialog as a user would, and photographs the whole screen into the picture
# every few seconds until the program ends. The signals the script gets
# are handed to the program (hand-signals.sh), which ends in its own order;
# the photographs stop once it has ended.
set -euo pipefail
. "$(dirname "$0")/hand-signals.sh"
picture="$1"
shift
mkdir -p "$(dirname "$picture")"
folder=$(mktemp -d -t run-headless.XXXXXX)
mkfifo "$folder/pid" "$folder/tick"
# Opened read and write: opening it never waits for the other side.
exec 3<>"$folder/tick"
photographer=""
finish() {
  if [ -n "$photographer" ]; then
    # Wakes it from its pause: it sees the program gone and ends.
    echo >&3
    wait "$photographer" 2>/dev/null || true
  fi
  rm -rf "$folder"
}
trap finish EXIT
# A signal while it sets up ends the script, and what it started with it.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Waits for the seconds given or until finish() wakes it, in the shell
# itself: no pause outlives the script.
pause() {
  read -r -t "$1" <&3 || true
}

running() {
  kill -0 "$program" 2>/dev/null
}

# The login dialog: the program's first shown window, once it has the focus.
log_in() {
  local window=""
  for _ in $(seq 1200); do
    running || return 0
    window=$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n 1 || true)
    if [ -n "$window" ] && xdotool windowfocus "$window" 2>/dev/null \
      && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; then
      # Over a name remembered from an earlier login.
      if ! { xdotool key ctrl+a type --delay 40 demo && xdotool key Tab key ctrl+a type --delay 40 demo123 \
        && xdotool key KP_Enter; }; then
        echo "run-headless.sh: the login could not be typed in." >&2
      fi
      return 0
    fi
    pause 0.1
  done
  echo "run-headless.sh: the program showed no login dialog." >&2
}

photograph() {
  read -r program <"$folder/pid"
  log_in
  while running; do
    if import -window root "png:$picture.new" 2>/dev/null; then
      mv -f "$picture.new" "$picture"
    fi
    pause 3
  done
}

# The program, with its pid for the photographer first.
start_program() {
  echo "$BASHPID" >"$folder/pid"
  exec "$@" 3>&-
}

photograph &
photographer=$!
status=0
run_handing_signals start_program "$@" || status=$?
exit "$status"
