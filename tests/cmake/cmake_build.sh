#!/bin/sh
# The example project examples/cmake (two sources, a header that one of them includes)
# configured with vektools' CMake toolchain file and built through vek with the
# content-carrying stand-in passes, by the Makefiles and by the Ninja generator, with a
# VEK_MODEL and a CMAKE_C_FLAGS of its own.  Checked: every object, named .o, is the one a
# local vek -c with the same model and flags makes of its own source, and the executable the
# one vek's link makes of them; after an edit of the header both builds recompile exactly the
# source that includes it, from the dependency files vek writes; a VEK_MODEL changed on the
# build folders recompiles every object for the new model; a VEK_MODEL that is no model
# letter stops the configure step.  With
# ccache installed, a build with ccache as the compiler launcher, configured in it as the
# README says (depend mode), gives the same objects and takes them all from the cache in a
# second build folder, where the compiles start no pass.
# Exit 77 (skipped) without make or ninja.
#
#   cmake_build.sh CMAKE BIN_DIR CONTENT_PASS TOOLCHAIN_FILE EXAMPLE_DIR SCRATCH_DIR
set -u
cmake=$1 bin=$2 pass=$3 toolchain=$4 example=$5 scratch=$6
. "$(dirname "$0")/../distributed/project.sh"
need_tools make ninja
start_scratch
make_pass_tree "$pass" "$scratch/passes"
export VEK_PREFIX=$scratch/passes
project=$scratch/project
cp -R "$example" "$project" || exit 1
model=d
flags=-DFLAGGED
sources="main.c greeting.c"
objects=CMakeFiles/greet.dir

# configure BUILD GENERATOR [OPTION...]: a new build folder of the project.
configure() {
    build=$1 generator=$2
    shift 2
    "$cmake" -S "$project" -B "$build" -G "$generator" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DVEK_MODEL=$model -DCMAKE_C_FLAGS=$flags "$@" >"$build.log" 2>&1 ||
        { cat "$build.log"; fail "configure with $generator"; exit 1; }
}

# compile BUILD WHAT [OPTION...]: builds, and lists the sources it compiled in $compiled.
compile() {
    build=$1 what=$2
    shift 2
    "$cmake" --build "$build" -v "$@" >"$build.log" 2>&1 ||
        { cat "$build.log"; fail "$what: the build"; exit 1; }
    compiled=$(sed -n "s|.* -o $objects/\(.*\)\.o -c .*|\1|p" "$build.log" | sort | tr '\n' ' ')
}

# check_build BUILD WHAT: every object and the executable as a local vek makes them, with the
# model and the flags.
check_build() {
    reference=$scratch/reference
    rm -rf "$reference" && mkdir -p "$reference" || exit 1
    for source in $sources; do
        vek -M$model $flags -c "$project/$source" -o "$reference/$source.o" ||
            { fail "$2: the local vek -c of $source"; return; }
        cmp -s "$reference/$source.o" "$1/$objects/$source.o" ||
            fail "$2: $objects/$source.o is not what a local vek -c makes of $source"
    done
    (cd "$reference" && vek -M$model main.c.o greeting.c.o -o greet) ||
        { fail "$2: the local link"; return; }
    cmp -s "$reference/greet" "$1/greet" || fail "$2: greet is not what vek's link makes"
    echo "$2: compiled ${compiled:-nothing}; objects and executable as vek makes them"
}

# expect_compiled WHAT SOURCES: the build compiled exactly SOURCES (sorted, each with a blank).
expect_compiled() {
    [ "$compiled" = "$2" ] || fail "$1: compiled \"$compiled\", not \"$2\""
}

for generator in "Unix Makefiles" Ninja; do
    build=$scratch/build-$(echo "$generator" | tr -cd 'A-Za-z')
    configure "$build" "$generator"
    compile "$build" "$generator"
    expect_compiled "$generator" "greeting.c main.c "
    check_build "$build" "$generator"
done

# A header edit: both generators read the dependency files of the first build.
printf '#define GREETING "hello again"\n' >"$project/greeting.h"
for generator in UnixMakefiles Ninja; do
    compile "$scratch/build-$generator" "$generator after the header edit"
    expect_compiled "$generator after the header edit" "greeting.c "
    check_build "$scratch/build-$generator" "$generator after the header edit"
done

# Another model on the same build folders: every object is made again, for that model.
model=s
for generator in UnixMakefiles Ninja; do
    build=$scratch/build-$generator
    "$cmake" -S "$project" -B "$build" -DVEK_MODEL=$model >"$build.log" 2>&1 ||
        { cat "$build.log"; fail "$generator: configure with VEK_MODEL=$model"; continue; }
    compile "$build" "$generator, VEK_MODEL=$model"
    expect_compiled "$generator, VEK_MODEL=$model" "greeting.c main.c "
    check_build "$build" "$generator, VEK_MODEL=$model"
done

# A value that is no model letter would reach vek as another option (-M/ names a prefix, -M-
# empties it) and build for the default model: the configure step stops.
for bad in " " / - dd; do
    build=$scratch/build-bad
    rm -rf "$build"
    if "$cmake" -S "$project" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "-DVEK_MODEL=$bad" \
        >"$build.log" 2>&1; then
        fail "VEK_MODEL=\"$bad\": the configure step succeeded"
    elif ! tr '\n' ' ' <"$build.log" | grep -q "VEK_MODEL is one model letter .*not \"$bad\""; then
        cat "$build.log"
        fail "VEK_MODEL=\"$bad\": no clear error"
    fi
done
echo "VEK_MODEL that is no model letter: the configure step stops"
model=d

if command -v ccache >/dev/null 2>&1; then
    # Configured as the README says for builds that pass -MD, as the toolchain file's do: in
    # the launcher, so that the setting belongs to the build folder alone.
    for name in $(env | sed -n 's/^\(CCACHE_[A-Z_]*\)=.*/\1/p'); do unset "$name"; done
    export CCACHE_DIR=$scratch/cache CCACHE_CONFIGPATH=$scratch/no-ccache.conf
    export XDG_CACHE_HOME=$scratch/xdg CONTENT_PASS_LOG=$scratch/passes.log
    launcher="env;CCACHE_DEPEND=1;CCACHE_COMPILERCHECK=vek-capture --passes %compiler%;ccache"
    stat() { ccache --print-stats | awk -F '\t' -v key="$1" '$1 == key { print $2 }'; }
    for round in 1 2; do
        build=$scratch/build-ccache-$round
        configure "$build" "Unix Makefiles" "-DCMAKE_C_COMPILER_LAUNCHER=$launcher"
        ccache -z >/dev/null
        rm -f "$CONTENT_PASS_LOG"
        compile "$build" "ccache, build $round"
        # The passes the compiles started (the link, brun.exe, is no compile).
        started=$(grep -v -c '^brun' "$CONTENT_PASS_LOG")
        check_build "$build" "ccache, build $round"
        hits=$(stat direct_cache_hit) misses=$(stat cache_miss)
        want_hits=$(( (round - 1) * 2 )) want_misses=$(( (2 - round) * 2 ))
        [ "$hits" -eq "$want_hits" ] && [ "$misses" -eq "$want_misses" ] ||
            fail "ccache, build $round: $hits hits and $misses misses, not $want_hits and $want_misses"
        [ "$started" -eq $((want_misses * 3)) ] ||
            fail "ccache, build $round: the compiles started $started passes, not $((want_misses * 3))"
    done
else
    echo "ccache is not installed: the launcher build is not run"
fi

[ "$failures" -eq 0 ] || exit 1
echo "the CMake project builds with vek through both generators"
