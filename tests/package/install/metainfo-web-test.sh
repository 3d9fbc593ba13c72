#!/usr/bin/env bash
# The metainfo as a release with a homepage makes it: AppStream's validator accepts it, and
# it names the homepage, help and source addresses and every screenshot of the README once.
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
for shot in $(grep -o 'docs/[a-z-]*\.png' "$source/README.md" | sort -u); do
  [ "$(grep -c "<image>$home/$shot</image>" "$out")" -eq 1 ] || fail "the screenshot $shot is not named once"
done
[ "$(grep -c '<screenshot type="default">' "$out")" -eq 1 ] || fail "not one default screenshot"

# Without a homepage, no address and no screenshot at all.
cmake -DTEMPLATE="$source/data/$id.metainfo.xml.in" -DOUT="$out" -DHOMEPAGE= -DREMESSA_APP_ID="$id" \
  -DPROJECT_VERSION="$version" -DREMESSA_RELEASE_DATE=2026-12-24 -P "$source/cmake/MetainfoWeb.cmake"
if grep -qE '<url|<screenshot' "$out"; then fail "an address or a screenshot without a homepage"; fi
appstreamcli validate --no-net "$out"
echo "metainfo ok"
