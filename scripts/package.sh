#!/usr/bin/env bash
# Builds the Debian package lingwin_VERSION_ARCH.deb: installs what is missing,
# builds (as scripts/build.sh does), then packs the install with CPack.
#   scripts/package.sh [--no-build] [OUTPUT_FOLDER]      (default: this folder)
# --no-build packs the build folder as it is, installing and building nothing.
# Prints the package's path. The build folder is ./build unless
# LINGWIN_BUILD_DIR says otherwise.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LINGWIN_BUILD_DIR:-$root/build}
build_first=1
if [ "${1:-}" = --no-build ]; then
  build_first=0
  shift
fi
out=${1:-$root}

if [ "$build_first" = 1 ]; then
  bash "$root/scripts/build.sh" >&2
fi
[ -f "$build/CPackConfig.cmake" ] || { echo "lingwin: $build is not a configured build folder" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

# CPack stages the install in a folder of its own, removed afterwards.
stage=$(mktemp -d "${TMPDIR:-/tmp}/lingwin-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$stage" >"$stage/cpack.log" 2>&1; then
  cat "$stage/cpack.log" >&2
  exit 1
fi
deb=$(find "$stage" -maxdepth 1 -name 'lingwin_*.deb' -print -quit)
[ -n "$deb" ] || { cat "$stage/cpack.log" >&2; echo "lingwin: no package was made" >&2; exit 1; }
mv -f "$deb" "$out/"
echo "$out/$(basename "$deb")"
