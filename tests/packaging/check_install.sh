#!/bin/sh
# Installs the build into a scratch prefix and checks the result: the four programs in bin/, their
# manual pages in share/man/man1/, each page rendered by groff (when installed) without a
# warning, and every command of the README's console examples, run in a copy of the example
# files with the installed programs first on PATH, printing exactly what the README shows.
#
#   check_install.sh CMAKE BUILD_DIR SOURCE_DIR SCRATCH_DIR
set -u
cmake=$1 build=$2 source=$3 scratch=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }

for program in vek kenx romweld segsplit; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
    page=$prefix/share/man/man1/$program.1
    [ -f "$page" ] || { fail "share/man/man1/$program.1 is not installed"; continue; }
    if command -v groff >/dev/null 2>&1; then
        warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
        [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
    fi
done
command -v groff >/dev/null 2>&1 || echo "note: groff not installed, manual pages not rendered"

# The README's console blocks: a line "$ COMMAND" is run, the lines up to the next command or
# the end of the block are what it must print.
work=$scratch/work
cp -R "$build/examples" "$work" || exit 1
cases=$scratch/cases
mkdir -p "$cases"
awk -v dir="$cases" '
    /^```console$/ { inblock = 1; next }
    /^```/ && inblock { inblock = 0; next }
    inblock && /^\$ / { n++; file = sprintf("%s/%03d", dir, n)
                        print substr($0, 3) > (file ".cmd"); printf "" > (file ".want"); next }
    inblock && n { print >> (file ".want") }
' "$source/README.md"

count=0
for cmd in "$cases"/*.cmd; do
    [ -f "$cmd" ] || break
    case_name=${cmd%.cmd}
    count=$((count + 1))
    (cd "$work" &&
        env -u VEK_PREFIX -u VEK_EXEC_PREFIX -u VEKARGZ -u FAKE_PASS_FAIL \
            PATH="$prefix/bin:$PATH" LC_ALL=C sh -c "$(cat "$cmd")") >"$case_name.got" 2>&1
    if ! cmp -s "$case_name.want" "$case_name.got"; then
        fail "README example: \$ $(cat "$cmd")"
        diff "$case_name.want" "$case_name.got"
    fi
done
[ "$count" -gt 0 ] || fail "no console examples found in README.md"

[ "$failures" -eq 0 ] || exit 1
echo "install tree and $count README examples as expected"
