#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz (FUZZ_BUILD_DIR) and runs them side by side, each for
# SECONDS (default FUZZ_SECONDS, else 60), starting from its seed corpus tests/fuzz/corpus/<target>
# and the inputs earlier runs kept in build/fuzz/corpus/<target>. Fails when a target crashes,
# leaks, exceeds its time or memory per input, or finds its oracle violated; the input that did
# it is kept in build/fuzz/artifacts/<target>/.
# FUZZ_TARGETS="fuzz_prefs fuzz_query" runs only those.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${FUZZ_SECONDS:-60}}
dir=${FUZZ_BUILD_DIR:-$root/build/fuzz}
read -r -a targets <<<"${FUZZ_TARGETS:-fuzz_prefs fuzz_startup fuzz_import fuzz_decoder fuzz_query fuzz_version_reply}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
echo "== fuzz build"
# Line tables are enough for the sanitizers' stack traces and build much faster than full debug
# information.
flags="-O1 -gline-tables-only -DNDEBUG"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
  -DQUORVEL_FUZZ=ON -DQUORVEL_BENCH=OFF -DQUORVEL_E2E=OFF "${launcher[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0
# The targets write their files in a temporary folder; in memory the flushes to disk cost nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 262144 ]; then
  export TMPDIR=/dev/shm
fi
echo "== fuzzing ${targets[*]} for ${seconds}s each, side by side"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t" "$dir/artifacts/$t"
  "$dir/tests/fuzz/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/$t/" \
    "$dir/corpus/$t" "$root/tests/fuzz/corpus/$t" >"$dir/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${targets[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/${targets[$i]}.log" | grep -o '[0-9]*$') inputs, no fault"
  else
    status=1
    echo "${targets[$i]}: FAILED (log $dir/${targets[$i]}.log, inputs in $dir/artifacts/${targets[$i]}/)"
    tail -n 60 "$dir/${targets[$i]}.log"
  fi
done
exit $status
