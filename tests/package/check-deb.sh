#!/usr/bin/env bash
# Makes the Debian package from the programs already built, into a folder of
# its own, and checks what it holds and what it depends on, without
# installing it. Nothing is compiled here: cpack installs what the build
# made (the package target builds first; this test runs after the build).
#
# check-deb.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail

build=$1
source=$2
version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for program in torvale torvale-admin; do
  [[ -x "$build/bin/$program" ]] || fail "$build/bin/$program is not built"
done

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack did not make the package"
fi

deb="$work/torvale_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || fail "no $(basename "$deb"); cpack made: $(ls "$work")"

# The files, as ./usr/... paths.
dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/files"
expect_file() {
  grep -qxF "./usr/$1" "$work/files" || fail "the package lacks /usr/$1"
}
expect_file bin/torvale
expect_file bin/torvale-admin
expect_file share/applications/torvale.desktop
expect_file share/icons/hicolor/scalable/apps/torvale.svg
pages=0
while IFS= read -r -d '' page; do
  expect_file "share/doc/torvale/guide/${page#"$source/docs/guide/"}"
  pages=$((pages + 1))
done < <(find "$source/docs/guide" -type f \( -name '*.md' -o -name '*.png' \) -print0)
((pages > 0)) || fail "no guide pages found in $source/docs/guide"
expect_file share/doc/torvale/guide/index.md

# The fields.
[[ "$(dpkg-deb -f "$deb" Package)" == torvale ]] || fail "the package is not named torvale"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "the version is not $version"
for field in Maintainer Description Section; do
  [[ -n "$(dpkg-deb -f "$deb" "$field")" ]] || fail "no $field"
done

# The dependencies, one package a line, worked out from the programs' libraries.
dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' >"$work/depends"
expect_dependency() {
  grep -qE "^$1\$" "$work/depends" || fail "Depends names no $2: $(dpkg-deb -f "$deb" Depends)"
}
expect_dependency 'libqt6widgets6' "Qt 6 widgets library"
expect_dependency 'libsqlite3-0' "SQLite library"
expect_dependency 'libpq5' "libpq"
expect_dependency 'libcurl(4|3-gnutls|3-nss)' "libcurl"

echo "$(basename "$deb"): $(wc -l <"$work/files") entries; Depends: $(dpkg-deb -f "$deb" Depends)"
