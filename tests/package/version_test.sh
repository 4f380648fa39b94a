#!/usr/bin/env bash
# The package's history names the version being built: the newest entry of the Debian
# changelog and the newest release of the AppStream metadata are the project's version
# (a new version in the top CMakeLists needs an entry in both).
#   version_test.sh VERSION CHANGELOG METAINFO
set -uo pipefail
version=$1 changelog=$2 metainfo=$3
failures=0
top=$(sed -n '1s/^qor-utility (\([^)]*\)).*/\1/p' "$changelog")
if [ "$top" != "$version" ]; then
  echo "FAIL: the newest entry of $changelog is '$top', the project's version is $version"
  failures=1
fi
release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
if [ "$release" != "$version" ]; then
  echo "FAIL: the newest release in $metainfo is '$release', the project's version is $version"
  failures=1
fi
[ "$failures" -eq 0 ] && echo "ok: changelog and metadata name $version"
exit "$failures"
