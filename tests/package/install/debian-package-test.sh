#!/usr/bin/env bash
# Makes the Debian package with CPack, as a release does, checks it with lintian,
# unpacks it with dpkg -x into a scratch folder and runs the unpacked program.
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

# Debian's own checker: any error or warning fails. Pedantic, info and experimental
# tags are shown too; none is expected today (each one that ever has to stay is to be
# named here with why), and the hardening ones count as failures.
# lintian leaves a cache behind in the temporary folder; keep it in the scratch one.
TMPDIR="$scratch" lintian --pedantic --info --display-experimental --no-tag-display-limit "$deb" >"$scratch/lintian" 2>&1 ||
  { cat "$scratch/lintian" >&2; fail "lintian failed"; }
# "running with root privileges is not recommended!" is lintian's own note when run as root.
if grep -E '^(E|W): ' "$scratch/lintian" >&2; then fail "lintian reports errors or warnings"; fi
if grep -E '^[IPX]: .*hardening-' "$scratch/lintian" >&2; then fail "lintian finds a program built without hardening"; fi
grep -E '^[IPX]: ' "$scratch/lintian" >&2 || true

dpkg -x "$deb" "$scratch/root"
doc=$scratch/root/usr/share/doc/remessa
head -1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: MIT' "$doc/copyright" || fail "the copyright file does not give the MIT licence"
zcat "$doc/changelog.gz" | head -1 | grep -q "^remessa ($version) " || fail "changelog.gz does not start with $version"
[ -z "$(dpkg-deb --field "$deb" Homepage)" ] || fail "a Homepage with no real site behind it"
if grep -rq 'example\.org' "$scratch/root/usr/share/metainfo"; then fail "a placeholder address in the metainfo"; fi

# Debian's hardening set on every program: PIE, full RELRO with immediate binding,
# the stack protector and fortified libc calls.
for program in "$scratch"/root/usr/bin/*; do
  name=$(basename "$program")
  readelf -hW "$program" | grep -q 'Type: *DYN' || fail "$name is not a position-independent executable"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no RELRO segment"
  readelf -dW "$program" | grep -Eq 'BIND_NOW|Flags: .*NOW' || fail "$name does not bind at once (partial RELRO)"
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$name is built without the stack protector"
  grep -Eq '__[a-z_]+_chk' <<<"$symbols" || fail "$name calls no fortified function"
done
[ -f "$scratch/root/usr/share/man/man1/remessa.1.gz" ] || fail "the package has no remessa(1)"
[ -f "$scratch/root/usr/share/bash-completion/completions/remessa-cli" ] || fail "the package has no bash completion"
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
