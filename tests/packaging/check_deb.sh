#!/bin/sh
# Builds the .deb of the build and checks it: named and versioned after the project, the four
# programs stripped, the compressed manual pages, the copyright file and the change log in it,
# and lintian (when installed) with no error and no warning; for the hardened package build
# also none of lintian's notes on missing hardening.
#
#   check_deb.sh CPACK BUILD_DIR SCRATCH_DIR VERSION HARDENED
set -u
cpack=$1 build=$2 scratch=$3 version=$4 hardened=$5
. "$(dirname "$0")/package_checks.sh"

make_package "$cpack" "$build" "$scratch" DEB
set -- "$scratch"/vektools_"$version"_*.deb
deb=$1
[ -f "$deb" ] || { ls "$scratch"; echo "FAIL: no vektools_${version}_*.deb"; exit 1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is $(dpkg-deb -f "$deb" Version)"

root=$scratch/root
dpkg-deb -x "$deb" "$root" || exit 1
for file in bin/vek bin/kenx bin/romweld bin/segsplit bin/vek-capture \
            share/doc/vektools/copyright share/doc/vektools/changelog.gz share/man/man1/vek.1.gz \
            share/man/man1/vek-capture.1.gz \
            share/man/man1/kenx.1.gz share/man/man1/romweld.1.gz share/man/man1/segsplit.1.gz \
            lib/vektools/examples/hello.o lib/vektools/examples/tree/bin/vek-cpp.exe \
            share/vektools/vek-toolchain.cmake lib/vektools/examples/cmake/CMakeLists.txt; do
    [ -e "$root/usr/$file" ] || fail "/usr/$file is not in the package"
done
if command -v readelf >/dev/null 2>&1; then
    for program in "$root"/usr/bin/* "$root"/usr/lib/vektools/examples/tree/bin/tour_pass; do
        ! readelf -S "$program" | grep -q -e '\.symtab' -e '\.debug_' ||
            fail "${program#"$root"} is not stripped"
    done
fi

if command -v lintian >/dev/null 2>&1; then
    lintian --tag-display-limit 0 --display-info "$deb" >"$scratch/lintian.log" 2>/dev/null
    if grep -q '^[EW]: ' "$scratch/lintian.log"; then
        fail "lintian reports errors or warnings:"
        grep '^[EW]: ' "$scratch/lintian.log"
    fi
    if [ "$hardened" = ON ] && grep -q '^I: .*hardening' "$scratch/lintian.log"; then
        fail "lintian finds hardening missing:"
        grep '^I: .*hardening' "$scratch/lintian.log"
    fi
else
    echo "note: lintian not installed, the package is not linted"
fi

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb") as expected"
