#!/bin/sh
# A cached build: the project of 36 sources built by make -j16 with CC="ccache vek" and the
# cache configured as the README says (vek-capture as the prefix of its preprocessing runs and
# as its compiler check, direct mode off).  Each build starts with no object; checked, build by
# build, are the counts of cache hits and misses and every object against a local vek -c:
#   a second build is all hits; an edited source, an edited header beside the sources and one
#   in an -I folder miss for exactly the sources that include them; another set of passes
#   (VEK_PREFIX) misses everywhere, as does a pass program replaced in place, and a rule file
#   edited that only -O2 (rules.lv_2) or -Ofoo (rules.foo) names.  The pass trees are left to
#   settle first, so that vek-capture --passes keeps its text (in the test's own cache folder)
#   from the first build on, and each of those changes must miss all the same.
# Then the configuration for builds that pass -MD, given in the environment as the README
# does (depend mode, direct mode on, the digest of the passes as the compiler check): the
# first build runs no preprocessing of its own (three passes a source), a second build hits
# everywhere and starts no pass, restoring every dependency file, a header edit misses for
# exactly the sources that include it, and a pass replaced in place misses everywhere.
# Exit 77 (skipped) without ccache or make.
#
#   ccache_build.sh BIN_DIR CONTENT_PASS CONTENT_PASS_B SCRATCH_DIR
set -u
bin=$1 pass=$2 pass_b=$3 scratch=$4
. "$(dirname "$0")/project.sh"
need_tools ccache make
sources=36
start_scratch
for name in $(env | sed -n 's/^\(CCACHE_[A-Z_]*\)=.*/\1/p'); do unset "$name"; done
export CCACHE_DIR=$scratch/cache CCACHE_CONFIGPATH=$scratch/ccache.conf
export XDG_CACHE_HOME=$scratch/xdg
cat >"$CCACHE_CONFIGPATH" <<'CONF'
prefix_command_cpp = vek-capture
compiler_check = vek-capture --passes %compiler%
direct_mode = false
CONF

make_pass_tree "$pass" "$scratch/passes"
make_pass_tree "$pass_b" "$scratch/passes-b"
project=$scratch/project
reference=$scratch/reference
make_project "$project" "$sources"
# vek-capture keeps no text whose files changed in the last two seconds.
sleep 2.1

stat() { ccache --print-stats | awk -F '\t' -v key="$1" '$1 == key { print $2 }'; }

# build WHAT HITS MISSES [PASSES]: a build from no object with the passes of $VEK_PREFIX and
# the options $flags; the cache must answer HITS times and miss MISSES times, the passes must
# have been started PASSES times when that is given, and every object (and dependency file)
# must be right.
flags=
export CONTENT_PASS_LOG=$scratch/passes.log
build() {
    rm -f "$project"/*.o "$project"/*.d "$CONTENT_PASS_LOG"
    ccache -z >/dev/null
    (cd "$project" && make -j16 CC="ccache vek" FLAGS="$flags") >"$scratch/build.log" 2>&1 ||
        { cat "$scratch/build.log"; fail "$1: make -j16 CC=\"ccache vek\" FLAGS=$flags"; }
    hits=$(( $(stat direct_cache_hit) + $(stat preprocessed_cache_hit) ))
    misses=$(stat cache_miss)
    echo "$1: $hits hits, $misses misses"
    [ "$hits" -eq "$2" ] && [ "$misses" -eq "$3" ] ||
        fail "$1: $hits hits and $misses misses, not $2 and $3"
    started=$(cat "$CONTENT_PASS_LOG" 2>/dev/null | wc -l)
    [ -z "${4-}" ] || [ "$started" -eq "$4" ] || fail "$1: $started passes started, not $4"
    make_reference "$project" "$reference" "$VEK_PREFIX" "$flags"
    check_objects "$project" "$reference" "$1" all
    for want in "$reference"/*.d; do
        [ -f "$want" ] || continue
        cmp -s "$want" "$project/${want##*/}" ||
            fail "$1: ${want##*/} is not the dependency file a local vek -c writes"
    done
}

export VEK_PREFIX=$scratch/passes
build "first build" 0 "$sources"
build "second build" "$sources" 0
ls "$XDG_CACHE_HOME"/vek-capture/passes-* >/dev/null 2>&1 ||
    fail "vek-capture --passes kept no text for the settled pass tree"
for edit in "s05.c 1" "even.h $((sources / 2))" "include/common.h $sources"; do
    file=${edit% *} count=${edit#* }
    echo "int edited_$count;" >>"$project/$file"
    build "edited $file" $((sources - count)) "$count"
done
VEK_PREFIX=$scratch/passes-b build "other passes (VEK_PREFIX)" 0 "$sources"
build "first passes again" "$sources" 0
cp "$pass_b" "$scratch/passes/bin/vek-cc1.exe" || exit 1
build "vek-cc1.exe replaced" 0 "$sources"
for edit in "-O2 rules.lv_2" "-Ofoo rules.foo"; do
    flags=${edit% *} rules=${edit#* }
    build "$flags" 0 "$sources"
    build "$flags again" "$sources" 0
    echo "rule edited" >>"$scratch/passes/lib/vek/m09/$rules"
    build "$flags, $rules edited" 0 "$sources"
done

# Depend mode, configured in the environment alone, with a cache and no configuration file of
# its own.
export CCACHE_DIR=$scratch/cache-depend CCACHE_CONFIGPATH=$scratch/no-ccache.conf
# The compiler check is the digest of the passes, taken as each build starts.
export CCACHE_DEPEND=1
passes_digest() { export CCACHE_COMPILERCHECK="string:$(vek-capture --passes vek | cksum)"; }
flags=-MD
passes_digest
build "depend mode, first build" 0 "$sources" $((3 * sources))
passes_digest
build "depend mode, second build" "$sources" 0 0
echo "int edited_again;" >>"$project/even.h"
passes_digest
build "depend mode, even.h edited" $((sources / 2)) $((sources / 2)) $((3 * sources / 2))
cp "$pass" "$scratch/passes/bin/vek-cc1.exe" || exit 1
passes_digest
build "depend mode, vek-cc1.exe replaced" 0 "$sources" $((3 * sources))

[ "$failures" -eq 0 ] || exit 1
echo "cached build as expected"
