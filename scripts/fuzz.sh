#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every fuzz target briefly over its seeds in fuzz/corpus/<target>/.
# Usage: scripts/fuzz.sh [seconds-per-target] [target ...]   (default: 5 seconds, every target)
# Exits 0 when no target found anything; otherwise 1, with each finding kept in
# build-fuzz/fuzz-runs/<target>/ (crash-*, leak-*, timeout-*, oom-*).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 [seconds-per-target] [target ...]" >&2; exit 2; }

"$top/scripts/setup.sh" fuzz

cd "$top"
if (($#)); then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
  binary="build-fuzz/fuzz/fuzz_$target"
  [[ -x "$binary" ]] || { echo "no fuzz target $target ($binary)" >&2; failed+=("$target"); continue; }
  # New inputs go to a scratch folder; the seeds in the repository are only read.
  runs="build-fuzz/fuzz-runs/$target"
  rm -rf "$runs"
  mkdir -p "$runs/corpus"
  # The words of a format, where the target has them, help the mutations reach its code.
  dict=()
  [[ -f "fuzz/dict/$target.dict" ]] && dict=(-dict="fuzz/dict/$target.dict")
  echo "== $target: $seconds s"
  if ! "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix="$runs/" "$runs/corpus" "fuzz/corpus/$target" >"$runs/log.txt" 2>&1; then
    failed+=("$target")
    tail -n 60 "$runs/log.txt"
    echo "!! $target found a fault; the input is in $runs/" >&2
  else
    grep -E "^stat::number_of_executed_units|^Done " "$runs/log.txt" || true
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing found nothing in ${#targets[@]} targets"
