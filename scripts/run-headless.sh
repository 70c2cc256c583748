#!/usr/bin/env bash
# run.sh's part without a display, run on the virtual display it is given:
# starts the program (the arguments after the picture's path), logs in as
# demo / demo123 by typing into the login dialog as a user would, and
# photographs the whole screen into the picture every few seconds until the
# program ends; ending this script ends the program.
set -euo pipefail
picture="$1"
shift
"$@" &
program=$!
stop() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}
trap stop EXIT
trap 'exit 130' INT TERM

# The login dialog: the program's first shown window, once it has the focus.
focused=""
for _ in $(seq 300); do
  kill -0 "$program" 2>/dev/null || exit 1
  window=$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n 1 || true)
  if [ -n "$window" ] && xdotool windowfocus "$window" 2>/dev/null \
    && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; then
    focused=$window
    break
  fi
  sleep 0.1
done
if [ -z "$focused" ]; then
  echo "The program showed no login dialog." >&2
  exit 1
fi
# Over a name remembered from an earlier login.
xdotool key ctrl+a type --delay 40 demo
xdotool key Tab key ctrl+a type --delay 40 demo123
xdotool key KP_Enter

mkdir -p "$(dirname "$picture")"
while kill -0 "$program" 2>/dev/null; do
  if import -window root "png:$picture.new" 2>/dev/null; then
    mv -f "$picture.new" "$picture"
  fi
  sleep 3
done
trap - EXIT
status=0
wait "$program" || status=$?
exit "$status"
