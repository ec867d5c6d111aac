#!/usr/bin/env bash
# Installs what is missing, then configures (first time) and builds incrementally.
# The build folder is ./build unless LINGWIN_BUILD_DIR says otherwise;
# with LINGWIN_SANITIZE=1 it is ./build-sanitize, built with ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sanitize=OFF
suffix=
if [ "${LINGWIN_SANITIZE:-}" = 1 ]; then
  sanitize=ON
  suffix=-sanitize
fi
build=${LINGWIN_BUILD_DIR:-$root/build$suffix}

bash "$root/scripts/install-deps.sh"

if [ ! -f "$build/build.ninja" ]; then
  mkdir -p "$build"
  cmake -S "$root" -B "$build" -G Ninja -DLINGWIN_SANITIZE=$sanitize >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2; exit 1; }
fi
# Two cores on the reference machine; ninja picks the count itself otherwise.
cmake --build "$build" -- -k 0 ${LINGWIN_JOBS:+-j "$LINGWIN_JOBS"}
