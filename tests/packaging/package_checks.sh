# What the package checks share, sourced by them: the failure count and the package build.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# make_package CPACK BUILD_DIR SCRATCH_DIR GENERATOR: the package of the build, alone in a
# fresh SCRATCH_DIR.
make_package() {
    rm -rf "$3" && mkdir -p "$3" || exit 1
    "$1" --config "$2/CPackConfig.cmake" -G "$4" -B "$3" >"$3/cpack.log" 2>&1 ||
        { cat "$3/cpack.log"; echo "FAIL: cpack -G $4"; exit 1; }
}
