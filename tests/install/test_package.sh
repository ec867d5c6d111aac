#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh and checks it: the files
# it installs, its Depends (every name known to apt, the whole set
# installable here), and lintian with no errors.
#   test_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps apt-cache apt-get lintian; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps.sh"
done

out=$(mktemp -d "${TMPDIR:-/tmp}/lingwin-package-test.XXXXXX")
trap 'rm -rf "$out"' EXIT
# The build is complete when tests run; installing packages from the network
# has no place in a test.
deb=$(LINGWIN_BUILD_DIR="$build" bash "$src/scripts/package.sh" --no-build "$out" | tail -n 1)
[ -f "$deb" ] || fail "scripts/package.sh made no package"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "lingwin_${version}_${arch}.deb" ] || fail "unexpected name $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = lingwin ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"

# Contents: everything under /usr, and each of these files.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
if grep -v '^\./usr/\|^\./$\|^\./usr$' <<<"$contents" | grep -q .; then
  fail "files outside /usr: $(grep -v '^\./usr/\|^\./$' <<<"$contents" | head -3)"
fi
expected=(
  usr/bin/lingwin usr/bin/lingwin-translate usr/bin/lingwin-dict usr/bin/lingwin-reg
  usr/share/lingwin/welcome.html usr/share/applications/lingwin.desktop
  usr/share/icons/hicolor/scalable/apps/lingwin.svg usr/share/icons/hicolor/48x48/apps/lingwin.png
  usr/share/man/man1/lingwin.1.gz usr/share/man/man1/lingwin-translate.1.gz
  usr/share/man/man1/lingwin-dict.1.gz usr/share/man/man1/lingwin-reg.1.gz
  usr/share/doc/lingwin/copyright usr/share/doc/lingwin/changelog.gz usr/share/doc/lingwin/help/index.html
)
for f in "${expected[@]}"; do
  grep -qx "\./$f" <<<"$contents" || fail "the package lacks /$f"
done

# Depends: what the programs link (found by dpkg-shlibdeps) and what they
# load or run (named by hand).
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/:any//; s/[[:space:]]//g' | grep . | sort -u)
needed=(
  libqt6core6 libqt6widgets6 libqt6webenginewidgets6 libqt6webenginecore6 libqt6sql6 libcurl4 'libicu[0-9]+'
  libqt6webenginecore6-bin libqt6sql6-sqlite libqt6svg6 qt6-qpa-plugins
  apertium apertium-eng-spa apertium-bel-rus apertium-rus-ukr lttoolbox-dev fonts-dejavu-core
)
for n in "${needed[@]}"; do
  grep -Eqx "$n" <<<"$names" || fail "Depends lacks $n: $depends"
done
for n in $names; do
  apt-cache show "$n" >/dev/null 2>&1 || fail "Depends names $n, which apt does not know"
done
# The whole set resolves against what apt knows, without installing anything.
sim=$(apt-get install --simulate "$deb" 2>&1) || fail "apt-get cannot install it: $sim"

# lintian: no errors (warnings are printed for the record).
report=$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1) || {
  printf '%s\n' "$report" >&2
  fail "lintian reports errors"
}
printf '%s\n' "$report"
echo "ok: $(basename "$deb") $(stat -c %s "$deb") bytes"
