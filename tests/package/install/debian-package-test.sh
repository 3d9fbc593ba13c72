#!/usr/bin/env bash
# Makes the Debian package with CPack, as a release does, unpacks it with dpkg -x into a
# scratch folder and runs the unpacked program.
set -euo pipefail
build=$1 id=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/out/remessa_"$version"_*.deb)
[ -f "${debs[0]}" ] || fail "no remessa_${version}_<arch>.deb"
deb=${debs[0]}

[ "$(dpkg-deb --field "$deb" Package)" = remessa ] || fail "the package is not called remessa"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb --field "$deb" Depends)
# From dpkg-shlibdeps, under Debian 12's names, and what is only loaded at run time.
for name in libqt6widgets6 libqt6gui6 libqt6core6 libodbc2 libstdc++6 qt6-qpa-plugins qt6-translations-l10n; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -Fxq "$name" || fail "Depends lacks $name: $depends"
done
if dpkg-deb --contents "$deb" | grep -q message-store-sim; then fail "the simulator is in the package"; fi

dpkg -x "$deb" "$scratch/root"
program=$scratch/root/usr/bin/remessa
[ -x "$program" ] || fail "the package has no /usr/bin/remessa"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)" = "remessa $version" ] ||
  fail "the unpacked program's --version says something else"
if [ -x "$build/src/cli/remessa-cli" ]; then
  [ -x "$scratch/root/usr/bin/remessa-cli" ] || fail "the package has no /usr/bin/remessa-cli"
  env -u DISPLAY "$scratch/root/usr/bin/remessa-cli" --version >/dev/null || fail "the unpacked remessa-cli does not run"
fi
desktop-file-validate "$scratch/root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/$id.metainfo.xml"
[ -f "$scratch/root/usr/share/icons/hicolor/48x48/apps/$id.png" ] || fail "the package has no 48x48 icon"
echo "package ok: $(basename "$deb")"
