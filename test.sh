#!/usr/bin/env bash
# Installs, builds and runs every test. Exits non-zero on any failure.
#   ./test.sh [ctest arguments, e.g. -R registry]
#   LINGWIN_SANITIZE=1 ./test.sh   the same with ASan and UBSan, in ./build-sanitize
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
suffix=
[ "${LINGWIN_SANITIZE:-}" != 1 ] || suffix=-sanitize
build=${LINGWIN_BUILD_DIR:-$root/build$suffix}
bash "$root/scripts/build.sh"
cd "$build"
[ -z "$suffix" ] || echo "test.sh: ASan and UBSan build; the tests that show pages (label webengine) run with" \
  "ASan's sized-delete check off and leaks of the browser engine's libraries suppressed (tests/CMakeLists.txt)"
ctest --output-on-failure "$@"
