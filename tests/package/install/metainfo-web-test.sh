#!/usr/bin/env bash
# The metainfo as a release with a homepage makes it: AppStream's validator accepts it, and
# it names the homepage, help and source addresses and the README's pictures of the window.
set -euo pipefail
source=$1 id=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
home=https://remessa.example.net
out=$scratch/$id.metainfo.xml
cmake -DTEMPLATE="$source/data/$id.metainfo.xml.in" -DOUT="$out" -DHOMEPAGE=$home -DREMESSA_APP_ID="$id" \
  -DPROJECT_VERSION="$version" -DREMESSA_RELEASE_DATE=2026-12-24 -P "$source/cmake/MetainfoWeb.cmake"
appstreamcli validate --no-net "$out"
for type in homepage help vcs-browser; do
  grep -q "<url type=\"$type\">$home" "$out" || fail "no $type address"
done
# Each screenshot is one the README shows, once; the window's four pictures are among them.
shown=$(grep -o 'docs/[a-z-]*\.png' "$source/README.md" | sort -u)
named=$(grep -o "<image>$home/docs/[a-z-]*\.png</image>" "$out" | sed "s|<image>$home/||; s|</image>||")
[ "$(sort <<<"$named" | uniq -d)" = "" ] || fail "a screenshot named twice"
for shot in $named; do grep -qx "$shot" <<<"$shown" || fail "$shot is no picture of the README"; done
for shot in main-window main-window-file-dialog small-screen scaled-screen; do
  grep -qx "docs/$shot.png" <<<"$named" || fail "the metainfo lacks docs/$shot.png"
done
[ "$(grep -c '<screenshot type="default">' "$out")" -eq 1 ] || fail "not one default screenshot"

# Without a homepage, no address and no screenshot at all.
cmake -DTEMPLATE="$source/data/$id.metainfo.xml.in" -DOUT="$out" -DHOMEPAGE= -DREMESSA_APP_ID="$id" \
  -DPROJECT_VERSION="$version" -DREMESSA_RELEASE_DATE=2026-12-24 -P "$source/cmake/MetainfoWeb.cmake"
if grep -qE '<url|<screenshot' "$out"; then fail "an address or a screenshot without a homepage"; fi
appstreamcli validate --no-net "$out"
echo "metainfo ok"
