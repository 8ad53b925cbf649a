#!/bin/sh
# The tour's make example (examples/make/Makefile, -MMD -MP and -include of the dependency
# files) over the sources of examples/cmake, built through vek with the content-carrying
# stand-in passes.  Checked: the first run compiles both sources and a second nothing; after
# an edit of greeting.h exactly greeting.c is recompiled, and its object carries the new
# header; once greeting.c no longer includes greeting.h, the header can be removed and the
# build goes on.  Every object is the one a local vek -c makes.
# Exit 77 (skipped) without make.
#
#   make_build.sh BIN_DIR CONTENT_PASS MAKEFILE EXAMPLE_DIR SCRATCH_DIR
set -u
bin=$1 pass=$2 makefile=$3 example=$4 scratch=$5
. "$(dirname "$0")/../distributed/project.sh"
need_tools make
start_scratch
make_pass_tree "$pass" "$scratch/passes"
export VEK_PREFIX=$scratch/passes
project=$scratch/project
mkdir -p "$project" && cp "$makefile" "$example"/*.c "$example"/*.h "$project" || exit 1

# run WHAT COMPILED: make, which must compile exactly COMPILED (sorted, each with a blank);
# every object must be what a local vek -c makes of its source.
run() {
    (cd "$project" && make) >"$scratch/make.log" 2>&1 ||
        { cat "$scratch/make.log"; fail "$1: make"; return; }
    compiled=$(sed -n 's/^vek .* -c \([a-z]*\.c\) .*/\1/p' "$scratch/make.log" | sort | tr '\n' ' ')
    [ "$compiled" = "$2" ] || fail "$1: compiled \"$compiled\", not \"$2\""
    for object in "$project"/*.o; do
        source=${object%.o}.c
        vek -c "$source" -o "$scratch/reference.o" || { fail "$1: local vek -c"; return; }
        cmp -s "$object" "$scratch/reference.o" ||
            fail "$1: ${object##*/} is not what a local vek -c makes of its source"
    done
    echo "$1: compiled ${compiled:-nothing}"
}

run "first run" "greeting.c main.c "
run "second run" ""
printf '#define GREETING "hello again"\n' >"$project/greeting.h"
run "greeting.h edited" "greeting.c "
grep -q 'hello again' "$project/greeting.o" || fail "greeting.o does not carry the edited header"
printf 'const char *greeting(void) { return "on its own"; }\n' >"$project/greeting.c"
rm "$project/greeting.h"
run "greeting.h removed, no longer included" "greeting.c "

[ "$failures" -eq 0 ] || exit 1
echo "the make example rebuilds from vek's dependency files"
