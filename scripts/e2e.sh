#!/usr/bin/env bash
# Builds the dictionary in build/e2e and runs the end-to-end test under Xvfb; the screenshot of
# the main window after the lookup goes to docs/screenshot.png. Extra arguments go to the test
# (for example --keep or --word tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
dir="$root/build/e2e"
bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BENCH=OFF
exec python3 "$root/tests/e2e/e2e_test.py" --program "$dir/quorvel" \
  --dictionaries "$dir/Dictionary Files" --screenshot "$root/docs/screenshot.png" "$@"
