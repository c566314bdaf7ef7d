#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build, which also runs
# the end-to-end test of the program under Xvfb, and one with AddressSanitizer and
# UndefinedBehaviorSanitizer; then runs the fuzz targets for a minute each (scripts/fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
status=0
for variant in normal sanitize; do
  dir="$root/build/test-$variant"
  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  if [ "$variant" = sanitize ]; then
    opts+=(-DQUORVEL_SANITIZE=ON -DQUORVEL_BENCH=OFF -DQUORVEL_E2E=OFF)
  else
    opts+=(-DQUORVEL_E2E=ON)
  fi
  echo "== $variant build"
  bash "$root/scripts/build.sh" "$dir" "${opts[@]}"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j"$(nproc)") || status=1
done
echo "== fuzzing"
bash "$root/scripts/fuzz.sh" || status=1
exit $status
