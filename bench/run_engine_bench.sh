#!/usr/bin/env bash
# The engine benchmark: builds an optimised build in build/bench and runs it. It generates a
# dictionary file of a million entries, imports it through the import thread and times the
# lookups of each kind through the lookup thread, next to SQLite's FTS5 word and trigram indexes
# over the same rows and the sqlite3 shell's plain import.
#   bash bench/run_engine_bench.sh [--entries N] [--no-peers] [--kind N] [--repeat N]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=ON >/dev/null
cmake --build "$top/build/bench" -j16 --target quorvel_engine_bench
cd "$top/build/bench"
exec ./bench/quorvel_engine_bench --work "$top/build/bench/work" "$@"
