#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them one after the other, sharing the
# given total number of seconds (default 180) equally, so the whole run stays bounded
# however many targets there are. Corpora grow in build/fuzz/corpus/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-180}
targets=()
for source in fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
seconds=$(( total / ${#targets[@]} ))
(( seconds > 0 )) || seconds=1
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}"
for name in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzzing $name for ${seconds}s"
  "build/fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" 2>&1 | grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|ERROR|SUMMARY' || {
    echo "fuzzing $name failed"
    exit 1
  }
done
