#!/bin/sh
# Builds the .zip of the Windows build and checks it: named after the project's version, it
# unpacks into the chosen folder as bin\ with the programs, doc\ with the manual pages, the
# README and the licence, every one of those text files with CR LF line ends, and examples\
# with the tour's files and its pass tree of .exe files.  Then the tour runs from the unpacked
# zip under the emulator: every console block of the README and every example of a manual page,
# in a copy of examples\ (as the README's tour takes it), must print what the documents show,
# line ends aside.
#
#   check_zip.sh CPACK CMAKE BUILD_DIR SCRATCH_DIR VERSION SOURCE_DIR EMULATOR
set -u
cpack=$1 cmake=$2 build=$3 scratch=$4 version=$5 source=$6 emulator=$7
here=$(dirname "$0")
# The largest copy of the tour's stand-in pass the zip may hold, in bytes.
max_pass_size=102400
. "$here/package_checks.sh"

# The example files are written by make_examples.exe, which a cross build runs only on request.
"$cmake" --build "$build" --target examples >"$build/examples.log" 2>&1 ||
    { cat "$build/examples.log"; echo "FAIL: the examples target"; exit 1; }
make_package "$cpack" "$build" "$scratch" ZIP
mkdir -p "$scratch/unpacked" || exit 1
zip=$scratch/vektools-$version-win32.zip
[ -f "$zip" ] || { ls "$scratch"; echo "FAIL: no vektools-$version-win32.zip"; exit 1; }
(cd "$scratch/unpacked" && "$cmake" -E tar xf "$zip") || exit 1

for file in bin/vek.exe bin/kenx.exe bin/romweld.exe bin/segsplit.exe bin/vek-capture.exe \
            doc/README.md doc/LICENSE.txt examples/main.c examples/hello.o examples/boot.out \
            examples/tree/bin/vek-cpp.exe examples/tree/bin/brunm.exe examples/tree/bin/gcc.exe \
            examples/cmake/CMakeLists.txt share/vektools/vek-toolchain.cmake; do
    [ -f "$scratch/unpacked/$file" ] || fail "$file is not in the zip"
done
# The pass tree holds one stand-in under every pass name: each copy stays small.
for file in "$scratch"/unpacked/examples/tree/bin/*; do
    size=$(wc -c <"$file")
    [ "$size" -le "$max_pass_size" ] || fail "${file##*/} is $size bytes, more than $max_pass_size"
done
pages=$(ls "$scratch/unpacked/doc" | grep -c -e '\.txt$' -e '\.1$')
[ "$pages" -ge 6 ] || fail "doc holds $pages text files, not the five pages and the licence"
for file in "$scratch"/unpacked/doc/*; do
    awk '!/\r$/ { bad = 1 } END { exit bad }' "$file" || fail "${file##*/} has lines without CR LF"
done

# The tour: the programs of the unpacked bin\ under their Linux names, through the emulator.
programs=$scratch/programs
mkdir -p "$programs" || exit 1
for program in vek kenx romweld segsplit; do
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$emulator" "$scratch/unpacked/bin/$program.exe" \
        >"$programs/$program"
    chmod +x "$programs/$program" || exit 1
done
blocks=$scratch/blocks
tour_blocks "$source" "$blocks" vek kenx romweld segsplit
# The programs end their lines with CR LF.
tour_crlf=1
count=0
for commands in "$blocks"/*.sh; do
    [ -f "$commands" ] || break
    count=$((count + 1))
    work=$scratch/tour
    rm -rf "$work" && cp -R "$scratch/unpacked/examples" "$work" || exit 1
    run_tour_block "$commands" "$work" "$programs" "under the emulator"
done
[ "$count" -gt 0 ] || fail "no examples found in README.md and the manual pages"

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$zip") as expected; $count examples of the tour print what the documents show"
