#!/usr/bin/env bash
# Installs the Debian packages Lingwin needs to build, run and test.
# Does nothing when every package is already present; uses sudo when not root.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # the fuzzers: clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
  # Qt 6: widgets, web engine, SQL with the SQLite driver, SVG for icons
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
  libqt6sql6-sqlite qt6-svg-dev qt6-l10n-tools
  # downloads, charsets
  libcurl4-openssl-dev libicu-dev
  # the memory of translated segments talks to SQLite directly
  libsqlite3-dev
  # the translation engine and its tools
  apertium apertium-eng-spa apertium-bel-rus apertium-rus-ukr lttoolbox lttoolbox-dev
  # fonts that cover Cyrillic, so pages and menus render in any environment
  fonts-dejavu-core
  # the toolkit's own Russian texts (standard buttons and dialogs)
  qt6-translations-l10n
  # loopback test pages are served by a small Python server
  python3
  # the Debian package: its library dependencies, its checks, the menu entry's check
  dpkg-dev file lintian desktop-file-utils
  # window tests under a real X server: Xvfb, a window manager, XTest input, screenshots
  xvfb openbox xdotool x11-utils imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "lingwin: installing ${missing[*]}" >&2
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "lingwin: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
