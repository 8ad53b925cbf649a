# What the package checks share, sourced by them (after setting `here` to their folder): the
# failure count, the package build and the tour's examples.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# make_package CPACK BUILD_DIR SCRATCH_DIR GENERATOR: the package of the build, alone in a
# fresh SCRATCH_DIR.
make_package() {
    rm -rf "$3" && mkdir -p "$3" || exit 1
    "$1" --config "$2/CPackConfig.cmake" -G "$4" -B "$3" >"$3/cpack.log" 2>&1 ||
        { cat "$3/cpack.log"; echo "FAIL: cpack -G $4"; exit 1; }
}

# tour_blocks SOURCE_DIR BLOCKS_DIR PAGE...: every console block of the README and every
# example of the PAGEs' manual pages, as BLOCKS_DIR/NAME.sh, with what it prints in
# BLOCKS_DIR/NAME.want.
tour_blocks() {
    tour_source=$1 tour_dir=$2
    shift 2
    mkdir -p "$tour_dir" || exit 1
    awk -v dir="$tour_dir" -v prefix=README. -f "$here/tour_blocks.awk" "$tour_source/README.md"
    for page in "$@"; do
        awk -v dir="$tour_dir" -v prefix="$page.1." -f "$here/tour_blocks.awk" \
            "$tour_source/docs/$page.1"
    done
}

# comparable BLOCK FILE: FILE as it is compared with the documents.  A manual page pads no
# line with blanks and sets its examples apart with empty lines, so neither trailing blanks
# nor empty lines count there; the README shows output byte for byte.  With tour_crlf set
# (programs that end their lines with CR LF), the CRs are left out first.
comparable() {
    if [ -n "${tour_crlf:-}" ]; then tr -d '\r' <"$2"; else cat "$2"; fi |
        case $1 in
        */README.*) cat ;;
        *) sed -e 's/ *$//' -e '/^$/d' ;;
        esac
}

# run_tour_block COMMANDS WORK_DIR PROGRAMS_DIR LABEL: runs one block in WORK_DIR with
# PROGRAMS_DIR first on PATH and none of the driver's variables set; a failure, named with
# LABEL, when it does not print what the documents show.
run_tour_block() {
    block=${1%.sh}
    (cd "$2" &&
        env -u VEK_PREFIX -u VEK_EXEC_PREFIX -u VEKARGZ -u TOUR_PASS_FAIL \
            PATH="$3:$PATH" LC_ALL=C sh -c "$(cat "$1")") >"$block.got" 2>&1
    comparable "$block" "$block.want" >"$block.want.cmp"
    comparable "$block" "$block.got" >"$block.got.cmp"
    if ! cmp -s "$block.want.cmp" "$block.got.cmp"; then
        fail "example of ${block##*/} $4:" "$(sed 's/^/  $ /' "$1")"
        diff "$block.want.cmp" "$block.got.cmp"
    fi
}
