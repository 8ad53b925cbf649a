#!/bin/sh
# Builds the .zip of the Windows build and checks it: named after the project's version, it
# unpacks into the chosen folder as bin\ with the four programs and doc\ with the manual pages,
# the README and the licence, every one of those text files with CR LF line ends.
#
#   check_zip.sh CPACK CMAKE BUILD_DIR SCRATCH_DIR VERSION
set -u
cpack=$1 cmake=$2 build=$3 scratch=$4 version=$5
. "$(dirname "$0")/package_checks.sh"

make_package "$cpack" "$build" "$scratch" ZIP
mkdir -p "$scratch/unpacked" || exit 1
zip=$scratch/vektools-$version-win32.zip
[ -f "$zip" ] || { ls "$scratch"; echo "FAIL: no vektools-$version-win32.zip"; exit 1; }
(cd "$scratch/unpacked" && "$cmake" -E tar xf "$zip") || exit 1

for file in bin/vek.exe bin/kenx.exe bin/romweld.exe bin/segsplit.exe doc/README.md \
            doc/LICENSE.txt; do
    [ -f "$scratch/unpacked/$file" ] || fail "$file is not in the zip"
done
pages=$(ls "$scratch/unpacked/doc" | grep -c -e '\.txt$' -e '\.1$')
[ "$pages" -ge 5 ] || fail "doc holds $pages text files, not the four pages and the licence"
for file in "$scratch"/unpacked/doc/*; do
    awk '!/\r$/ { bad = 1 } END { exit bad }' "$file" || fail "${file##*/} has lines without CR LF"
done

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$zip") as expected"
