# What the distributed and cached build tests share, sourced by them: the failure count, the
# pass trees, a small project and the objects a local vek -c makes of it.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# need_tools TOOL...: ends the test as skipped (exit 77) when one of them is not installed.
need_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
    done
}

# start_scratch: a new, empty SCRATCH folder, and vek and vek-capture of BIN first on PATH, with
# none of the driver's own variables set.
start_scratch() {
    rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
    export PATH="$bin:$PATH"
    unset VEK_EXEC_PREFIX VEKARGZ
}

# The pass program names, handed over by the build from common/driver_names.h.
: "${PASS_PROGRAMS:?the pass program names, one word each (the build sets them)}"

# make_pass_tree PASS_PROGRAM PREFIX: an installation prefix (layout A) whose bin/ holds a copy
# of PASS_PROGRAM under every pass name, with the 6809 optimizer's rule files (those of -O, and
# of -O2 and -Ofoo).
make_pass_tree() {
    mkdir -p "$2/bin" "$2/lib/vek/include" "$2/lib/vek/m09" || exit 1
    for name in $PASS_PROGRAMS; do
        cp "$1" "$2/bin/$name" || exit 1
    done
    for rules in start 6809 end lv_2 foo; do
        echo "rule $rules" >"$2/lib/vek/m09/rules.$rules" || exit 1
    done
}

# make_project DIR COUNT: COUNT sources s01.c ... with a function of their own, all including
# include/common.h through -Iinclude and the even ones also even.h beside them; and a Makefile
# that makes every object with $(CC) $(FLAGS) -Iinclude -c (FLAGS empty unless make is given
# it).
make_project() {
    rm -rf "$1" && mkdir -p "$1/include" || exit 1
    printf 'int common_value = 1;\n' >"$1/include/common.h"
    printf 'int even_value = 2;\n' >"$1/even.h"
    i=1
    while [ "$i" -le "$2" ]; do
        n=$(printf %02d "$i")
        {
            printf '#include "common.h"\n'
            [ $((i % 2)) -eq 0 ] && printf '#include "even.h"\n'
            printf 'int source_%s(void) { return %d; }\n' "$n" "$i"
        } >"$1/s$n.c"
        i=$((i + 1))
    done
    printf '%s\n' 'FLAGS =' 'OBJECTS = $(patsubst %.c,%.o,$(wildcard s*.c))' 'all: $(OBJECTS)' \
        '%.o: %.c' '	$(CC) $(FLAGS) -Iinclude -c $< -o $@' >"$1/Makefile"
}

# make_reference PROJECT REF PREFIX [FLAGS]: REF holds a copy of PROJECT with every object made
# by a plain local vek FLAGS -c with the passes of PREFIX.
make_reference() {
    rm -rf "$2" && cp -R "$1" "$2" || exit 1
    (cd "$2" && for source in s*.c; do
        # shellcheck disable=SC2086 # FLAGS are words
        VEK_PREFIX=$3 vek ${4-} -Iinclude -c "$source" -o "${source%.c}.o" || exit 1
    done) || { fail "the local reference build with $3"; exit 1; }
}

# check_objects DIR REF WHAT [all]: every object in DIR is the one of REF, byte for byte (the
# source's and its headers' text and the options of each pass the local chain ran); with
# "all", every object of REF must be there.  Prints the number of objects compared.
check_objects() {
    compared=0
    for want in "$2"/s*.o; do
        object=$1/${want##*/}
        if [ ! -f "$object" ]; then
            [ "${4-}" = all ] && fail "$3: ${want##*/} was not made"
            continue
        fi
        compared=$((compared + 1))
        if ! cmp -s "$want" "$object"; then
            fail "$3: ${want##*/} is not what a local vek -c makes of its source"
            diff "$want" "$object" | head -8
        fi
    done
    echo "$3: $compared objects as a local vek -c makes them"
}
