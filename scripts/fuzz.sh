#!/usr/bin/env bash
# Builds the fuzzing harnesses of fuzz/ with clang, libFuzzer and both
# sanitizers into build-fuzz/ and runs each for the given seconds (default
# 60), KELVO_FUZZ_PARALLEL (default 3) at a time; KELVO_FUZZ_HARNESSES (names
# apart by spaces) runs only those. Each starts from its seed corpus and
# keeps what it finds in build-fuzz/fuzz/corpus/<name>/; a failing input
# lands in build-fuzz/fuzz/artifacts/<name>/. Prints the executions and
# coverage of every harness, and appends them to
# build-fuzz/fuzz/executions.tsv; fails when any harness failed.
# Further arguments go to every harness, e.g. -jobs=... or -max_len=....
#
# Harnesses fuzz with leak detection off: the system libraries' leaks
# (tests/lsan.supp) can only be matched with the slow unwinder, at a tenth
# of the speed or less, and memory a parser keeps from input to input (the
# quote packet pool) sends libFuzzer into a whole leak scan after most
# inputs. Afterwards every input of a harness's corpus, seeds and finds, is
# run once more with leak detection on and the slow unwinder, so a leak of
# ours still fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
bash scripts/install-deps.sh --fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVO_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build build-fuzz -j"$(nproc)" --target kelvo_fuzzers

root="$PWD"
out="$root/build-fuzz/fuzz"
export TZ=Asia/Shanghai QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

run() {
  local name="$1"
  shift
  mkdir -p "$out/corpus/$name" "$out/artifacts/$name" "$out/logs"
  # A smaller quarantine, kept mapped, still spans many inputs and costs
  # far fewer page faults than the default one.
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=0:allocator_release_to_os_interval_ms=-1:quarantine_size_mb=32" \
    "$out/bin/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -detect_leaks=0 \
    -artifact_prefix="$out/artifacts/$name/" "$@" \
    "$out/corpus/$name" "$root/fuzz/corpus/$name" >"$out/logs/$name.log" 2>&1 || return 1
  # Each input once, no fuzzing; leaks are reported when the run ends.
  find "$out/corpus/$name" "$root/fuzz/corpus/$name" -type f -print0 \
    | ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0" \
      xargs -0 -r -n 500 "$out/bin/fuzz_$name" \
        >"$out/logs/$name.leaks.log" 2>&1
}

names=()
for harness in "$out"/bin/fuzz_*; do
  name="$(basename "$harness" | sed 's/^fuzz_//')"
  if [ -n "${KELVO_FUZZ_HARNESSES:-}" ] && ! [[ " $KELVO_FUZZ_HARNESSES " == *" $name "* ]]; then
    continue
  fi
  names+=("$name")
done
[ "${#names[@]}" -gt 0 ] || { echo "no harness named ${KELVO_FUZZ_HARNESSES:-}" >&2; exit 1; }
parallel="${KELVO_FUZZ_PARALLEL:-3}"
declare -A status
pids=()
for name in "${names[@]}"; do
  run "$name" "$@" &
  pids+=("$!:$name")
  if [ "${#pids[@]}" -ge "$parallel" ]; then
    entry="${pids[0]}"
    pids=("${pids[@]:1}")
    if wait "${entry%%:*}"; then status[${entry#*:}]=ok; else status[${entry#*:}]=FAILED; fi
  fi
done
for entry in "${pids[@]}"; do
  if wait "${entry%%:*}"; then status[${entry#*:}]=ok; else status[${entry#*:}]=FAILED; fi
done

failed=0
finished="$(date -u +%Y-%m-%dT%H:%M:%SZ)"
printf '%-20s %14s %8s %8s %s\n' harness executions cov ft result
for name in "${names[@]}"; do
  log="$out/logs/$name.log"
  executions=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}' || true)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  printf '%-20s %14s %8s %8s %s\n' "$name" "${executions:-?}" \
    "$(echo "$coverage" | awk '{print $2}')" "$(echo "$coverage" | awk '{print $4}')" "${status[$name]}"
  printf '%s\t%s\t%s\t%s\t%s\n' "$finished" "$name" "$seconds" "${executions:-?}" "${status[$name]}" \
    >>"$out/executions.tsv"
  if [ "${status[$name]}" != ok ]; then
    failed=1
    echo "  see $log"
    echo "  and $out/logs/$name.leaks.log"
  fi
done
exit "$failed"
