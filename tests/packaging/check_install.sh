#!/bin/sh
# Installs the build into a scratch prefix and checks the result: the four programs in bin/;
# their manual pages compressed in share/man/man1/, each rendered by groff and checked by
# mandoc (when installed) without a warning; the copyright file and the change log in
# share/doc/vektools/; and the examples of the tour: every console block of the README and
# every example of a manual page, run twice in a copy of the installed example files (written
# afresh by make_examples) with the installed programs first on PATH, printing exactly what
# the documents show both times.
#
#   check_install.sh CMAKE BUILD_DIR SOURCE_DIR SCRATCH_DIR MAKE_EXAMPLES
set -u
cmake=$1 build=$2 source=$3 scratch=$4 make_examples=$5
here=$(dirname "$0")
. "$here/package_checks.sh"

rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }

for program in vek kenx romweld segsplit vek-capture; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
    page=$prefix/share/man/man1/$program.1.gz
    [ -f "$page" ] || { fail "share/man/man1/$program.1.gz is not installed"; continue; }
    if command -v groff >/dev/null 2>&1; then
        warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1)
        [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
    fi
    if command -v mandoc >/dev/null 2>&1; then
        warnings=$(gzip -dc "$page" | mandoc -T lint -W warning 2>&1)
        [ -z "$warnings" ] || fail "$program.1 draws mandoc warnings: $warnings"
    fi
done
command -v groff >/dev/null 2>&1 || echo "note: groff not installed, manual pages not rendered"
for file in share/vektools/vek-toolchain.cmake lib/vektools/examples/cmake/CMakeLists.txt \
            lib/vektools/examples/cmake/greeting.h; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for file in copyright changelog.gz README.md; do
    [ -f "$prefix/share/doc/vektools/$file" ] || fail "share/doc/vektools/$file is not installed"
done

# The tour, as a user of the installation takes it: a copy of the example folder.
work=$scratch/work
cp -R "$prefix/lib/vektools/examples" "$work" || exit 1
"$make_examples" "$work" || exit 1
blocks=$scratch/blocks
tour_blocks "$source" "$blocks" vek kenx romweld segsplit vek-capture
count=0
for round in 1 2; do
    for commands in "$blocks"/*.sh; do
        [ -f "$commands" ] || break
        [ "$round" -eq 1 ] && count=$((count + 1))
        run_tour_block "$commands" "$work" "$prefix/bin" "(run $round)"
    done
done
[ "$count" -gt 0 ] || fail "no examples found in README.md and the manual pages"

[ "$failures" -eq 0 ] || exit 1
echo "install tree as expected; $count examples print what the documents show, twice"
