#!/usr/bin/env bash
# Installs the build into a scratch prefix, as `cmake --install` does for a user, and
# checks the tree: the files, Debian's validators, and the installed program itself.
set -euo pipefail
build=$1 id=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$scratch/usr

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/remessa "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$id.svg" share/man/man1/remessa.1.gz share/man/man1/remessa-cli.1.gz \
         share/doc/remessa/copyright share/doc/remessa/changelog.gz share/bash-completion/completions/remessa-cli; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/remessa" ] || fail "bin/remessa is not executable"
[ ! -e "$prefix/bin/message-store-sim" ] || fail "the simulator is installed without being asked for"
[ ! -e "$prefix/share/man/man1/message-store-sim.1.gz" ] || fail "the simulator's page is installed without it"

# Each PNG is a PNG of its folder's size: width and height from its IHDR chunk.
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  read -r w3 w2 w1 w0 h3 h2 h1 h0 < <(od -An -tu1 -j16 -N8 "$png")
  [ $(( (w3 << 24) | (w2 << 16) | (w1 << 8) | w0 )) -eq "$size" ] || fail "$png is not $size wide"
  [ $(( (h3 << 24) | (h2 << 16) | (h1 << 8) | h0 )) -eq "$size" ] || fail "$png is not $size high"
done

entry=$prefix/share/applications/$id.desktop
desktop-file-validate "$entry"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
grep -qx "Exec=remessa" "$entry" || fail "the entry does not start the installed program"
grep -qx "Icon=$id" "$entry" || fail "the entry does not name the installed icon"
grep -qx "Name=Remessa de SMS" "$entry" || fail "the entry's name is not the Portuguese one"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch the installed entry"

# The installed program prints and ends without a display.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/remessa" "$@"; }
[ "$(run --version)" = "remessa $version" ] || fail "--version says: $(run --version)"
run --help | grep -q '^Uso: remessa' || fail "--help prints no usage"
status=0
run --bogus >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 2 ] || fail "an unknown argument ends with status $status, not 2"
[ ! -s "$scratch/out" ] || fail "an unknown argument prints on standard output"
grep -q -- '--bogus' "$scratch/err" || fail "the error does not name the argument"

# Every program of the package is installed with it.
if [ -x "$build/src/cli/remessa-cli" ]; then
  [ -x "$prefix/bin/remessa-cli" ] || fail "remessa-cli is built but not installed"
  env -u DISPLAY "$prefix/bin/remessa-cli" --version >/dev/null || fail "the installed remessa-cli does not run"
fi

# The simulator is there for whoever asks for its component.
cmake --install "$build" --prefix "$prefix" --component simulator >/dev/null
[ -x "$prefix/bin/message-store-sim" ] || fail "the simulator component installs no simulator"
[ -f "$prefix/share/man/man1/message-store-sim.1.gz" ] || fail "the simulator component installs no manual page"
# What man finds once the tree is on MANPATH.
MANPATH=$prefix/share/man man -w remessa-cli | grep -qx "$prefix/share/man/man1/remessa-cli.1.gz" ||
  fail "man does not find the installed remessa-cli(1)"
echo "installed tree ok"
