# Sourced by the run scripts (run-built.sh and the wrappers it nests).
#
# run_handing_signals <command...>
# Runs the command in a process group of its own and hands it each SIGINT,
# SIGTERM and SIGHUP the script receives, one for one. Ctrl+C in a terminal
# signals the terminal's process group, which holds the outermost script
# alone: the command gets it once, from here, through each script between,
# and a second Ctrl+C is a second signal. A signal sent to the script alone
# reaches the command too. Returns the command's exit status once it has
# ended; the script's traps for the three signals then still hand them on,
# to nothing.
run_handing_signals() {
  local status
  # Job control for this start alone: the command gets a process group of
  # its own and SIGINT as it is, where a script's background command would
  # ignore it.
  set -m
  "$@" &
  handed=$!
  set +m
  trap 'kill -INT "$handed" 2>/dev/null || true' INT
  trap 'kill -TERM "$handed" 2>/dev/null || true' TERM
  trap 'kill -HUP "$handed" 2>/dev/null || true' HUP
  # A trap cuts the wait short; the command may still run.
  while :; do
    status=0
    wait "$handed" || status=$?
    kill -0 "$handed" 2>/dev/null || break
  done
  return "$status"
}
