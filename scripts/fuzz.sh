#!/usr/bin/env bash
# Builds the fuzzers and runs each for longer than the test suite does.
#   scripts/fuzz.sh [SECONDS [NAME...]]   default 300 seconds each, every fuzzer
# Names: settings stream charset csv url shortcut. What a fuzzer learns stays in
# build/fuzz/work/NAME/corpus for the next run; a failing input is left in
# build/fuzz/work/NAME/crashes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LINGWIN_BUILD_DIR:-$root/build}
seconds=${1:-300}
shift || true
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(settings stream charset csv url shortcut)

bash "$root/scripts/build.sh"
[ -x "$build/fuzz/clang/fuzz_settings" ] || { echo "fuzz.sh: the fuzzers were not built (no clang++ with libFuzzer?)" >&2; exit 1; }
status=0
for name in "${names[@]}"; do
  "$root/fuzz/run.sh" "$build/fuzz/clang/fuzz_$name" "$root/fuzz/corpus/$name" "$build/fuzz/work/$name" "$seconds" ||
    status=1
done
exit $status
