#!/usr/bin/env bash
# test-under-load.sh <tree> [rounds] [-- ctest arguments...]
# Runs the tests of a built tree (build, build-asan, build-tsan) the given
# number of times (2) while busy processes keep every core loaded, as on a
# shared CI machine: a test that waits on a window of time, or races,
# shows here what a quiet machine hides. KELVO_LOAD_PROCESSES sets how many
# busy processes run beside the tests (three per core); beside them
# KELVO_LOAD_IO loops (one per two cores) move memory through pipes and
# write files to the disk and sync them, as a parallel build does, so that
# a test also meets memory traffic, write-back and slow file syncs. Each
# round's output goes to <tree>/under-load-<round>.log; the tests that
# failed or timed out in any round are named at the end, and the script
# then ends with 1.
#   bash scripts/test-under-load.sh build 2 -- -R 'RunScript|DemoCentre'
set -euo pipefail
tree=$(cd "${1:?usage: test-under-load.sh <tree> [rounds] [-- ctest arguments...]}" && pwd)
shift
rounds=2
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
  rounds=$1
  shift
fi
[ "${1:-}" = "--" ] && shift
processes=${KELVO_LOAD_PROCESSES:-$((3 * $(nproc)))}
io_loops=${KELVO_LOAD_IO:-$((($(nproc) + 1) / 2))}
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
  echo "test-under-load.sh: rounds is a whole number from 1, not \"$rounds\" (ctest arguments go after --)" >&2
  exit 2
fi
if ! [[ "$processes" =~ ^[1-9][0-9]*$ ]]; then
  echo "test-under-load.sh: KELVO_LOAD_PROCESSES is a whole number from 1, not \"$processes\"" >&2
  exit 2
fi
if ! [[ "$io_loops" =~ ^[0-9]+$ ]]; then
  echo "test-under-load.sh: KELVO_LOAD_IO is a whole number, not \"$io_loops\"" >&2
  exit 2
fi
if [ ! -f "$tree/CTestTestfile.cmake" ]; then
  echo "test-under-load.sh: $tree holds no configured tests" >&2
  exit 2
fi

busy=()
# The memory and disk loops each run in a process group of their own, so
# that the tools they run at the time end with them.
io=()
scratch=""
stop_busy() {
  [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true
  for loop in "${io[@]}"; do
    kill -- "-$loop" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  busy=()
  io=()
  [ -z "$scratch" ] || rm -rf "$scratch"
  scratch=""
}
trap stop_busy EXIT
# ctest runs in a process group of its own with the tests it starts: a
# signal to this script alone is handed to the whole group, which ends
# before the script does (ctest alone would leave its tests running).
tests=""
end_with() { # <signal> <status>
  if [ -n "$tests" ]; then
    kill -"$1" -- "-$tests" 2>/dev/null || true
    wait "$tests" 2>/dev/null || true
  fi
  exit "$2"
}
trap 'end_with INT 130' INT
trap 'end_with TERM 143' TERM
trap 'end_with HUP 129' HUP
for _ in $(seq "$processes"); do
  (while :; do :; done) &
  busy+=($!)
done
# On the tree's disk, not in a memory-backed /tmp.
scratch=$(mktemp -d "$tree/under-load-io.XXXXXX")
set -m
for loop in $(seq "$io_loops"); do
  (while :; do
    head -c 268435456 /dev/zero | md5sum >/dev/null
    dd if=/dev/zero of="$scratch/$loop" bs=1M count=64 conv=fsync status=none
    rm -f "$scratch/$loop"
  done) &
  io+=($!)
done
set +m

failed=()
for round in $(seq "$rounds"); do
  log="$tree/under-load-$round.log"
  status=0
  # Names this round's failures alone, not an earlier run's.
  rm -f "$tree/Testing/Temporary/LastTestsFailed.log"
  set -m
  (cd "$tree" && exec ctest -j"$(nproc)" --output-on-failure --no-tests=error "$@") >"$log" 2>&1 &
  tests=$!
  set +m
  wait "$tests" || status=$?
  tests=""
  echo "round $round of $rounds with ${#busy[@]} busy processes and ${#io[@]} memory and disk loops: $(grep -E 'tests passed|No tests were found' "$log" | tail -n 1) ($log)"
  if [ "$status" -ne 0 ] && [ -f "$tree/Testing/Temporary/LastTestsFailed.log" ]; then
    # Lines of "<number>:<name>".
    while IFS=: read -r _ name; do
      failed+=("$name (round $round)")
    done <"$tree/Testing/Temporary/LastTestsFailed.log"
  elif [ "$status" -ne 0 ]; then
    failed+=("ctest itself, ended with $status (round $round)")
  fi
done
stop_busy
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed or timed out under load:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "Every test passed in every round under load."
