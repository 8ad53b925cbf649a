#!/usr/bin/env bash
# Differential check of two builds of vek: both drivers run the same cases, each alone in a
# folder of its own, and every byte they produce must agree.
#
#   tests/differential/compare_driver.sh OLD_BUILD NEW_BUILD [WORK_DIR]
#
# vek is found in BUILD/bin/ or BUILD/driver/.  The passes are the same for both sides, taken
# from NEW_BUILD: the tour's pass tree (NEW_BUILD/examples/tree) and, when NEW_BUILD has the
# tests, the recording pass of the driver tests installed under every pass name, which can be
# told to fail, to write nothing, or to remove its output name and write it anew.  The cases
# are every model, a set of command shapes (each input kind, each stop option, -o, -T, the
# hand-over of long commands, the overwrite guard, names already taken, refused command
# lines), each verbosity, with no pass failing and with each pass program failing in turn.
# Every case starts from the same fresh folder, with argument 0 C:\tools\BIN\vek.exe and
# VEK_PREFIX=./tree; for every case the exit status, standard output, standard error and every
# file left in the folder (name, kind and contents) are compared.  Prints the number of cases
# and each difference; exit status 0 when there is none, 1 when there is one, 2 when the script
# cannot run.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '2,18p' "$0" >&2
  exit 2
fi
old_build=$(cd "$1" && pwd)
new_build=$(cd "$2" && pwd)
work=${3:-$(mktemp -d "${TMPDIR:-/tmp}/compare_driver.XXXXXX")}
mkdir -p "$work"
work=$(cd "$work" && pwd)
jobs=$(nproc 2>/dev/null || echo 4)
[ "$jobs" -le 8 ] || jobs=8

find_vek() {
  local dir
  for dir in bin driver; do
    if [ -x "$1/$dir/vek" ]; then
      echo "$1/$dir/vek"
      return
    fi
  done
  echo "compare_driver: no vek in $1" >&2
  exit 2
}
old_vek=$(find_vek "$old_build")
new_vek=$(find_vek "$new_build")
tour_tree=$new_build/examples/tree
[ -x "$tour_tree/bin/vek-cpp.exe" ] || { echo "compare_driver: no $tour_tree" >&2; exit 2; }
recording_pass=""
for p in "$new_build/tests/driver/vek_recording_pass" "$new_build/bin/vek_recording_pass"; do
  [ -x "$p" ] && recording_pass=$p && break
done

# ---- Set-up -----------------------------------------------------------------------------------
rm -rf "$work/trees" "$work/old" "$work/new" "$work/runs"
mkdir -p "$work/trees" "$work/old" "$work/new" "$work/runs"
cp -R "$tour_tree" "$work/trees/tour"
pass_names="vek-cpp.exe cpp.exe vek-cc1.exe vanc.exe cc1.exe oldify.exe peepr.exe opt.exe
  kalv.exe kalvm.exe as.exe brun.exe brunm.exe ld.exe gcc"
if [ -n "$recording_pass" ]; then
  mkdir -p "$work/trees/rec/bin"
  for n in $pass_names; do cp "$recording_pass" "$work/trees/rec/bin/$n"; done
fi

# The inputs every case starts from: one file of each kind, an archive, a folder for -T and
# a file that is not a program.
seed=$work/seed
rm -rf "$seed"
mkdir -p "$seed/tmp"
printf 'int main() { return 0; }\n' >"$seed/x.c"
printf 'int y;\n' >"$seed/y.c"
printf '\tnop\n' >"$seed/y.s"
printf '#define W 1\n\tnop\n' >"$seed/w.S"
printf '#define V 1\n\tnop\n' >"$seed/v.x"
printf 'int u;\n' >"$seed/u.i"
printf 'object z\n' >"$seed/z.o"
printf '!<arch>\n' >"$seed/lib.a"
printf 'other q\n' >"$seed/q.q"

# ---- Cases --------------------------------------------------------------------------------------
# One case a line: TREE|PLANT|ENV|ARGS, fields without '|'; ENV and ARGS are words separated by
# single blanks.  PLANT puts something in the folder first: "file" a file $$00000$, "link" a
# link $$00001$ to a file of the user's, "dir" a folder $$00000$.
long=$(printf 'D%.0s' $(seq 1 130))
shapes=(
  "x.c"
  "-c x.c"
  "-S x.c"
  "-E x.c"
  "-P x.c"
  "-E -o out.i x.c"
  "-o prog x.c y.s z.o"
  "-O -o prog x.c y.s"
  "-c x.c y.s w.S v.x u.i"
  "-c -o out.o x.c"
  "-T tmp -c x.c"
  "-T tmp -o prog x.c y.c"
  "-ansi -O -c x.c"
  "-0 -O x.c"
  "-3 -c x.c"
  "-c -D$long x.c"
  "-o prog -A$long x.c"
  "-I inc -L lib -lm -o prog x.c"
  "-Aa -Cc -Pp -Xx -uu -c x.c"
  "-G -c x.c"
  "-c x.c x.o"
  "-o x.c y.s"
  "-S -o y.s y.c"
  "z.o lib.a q.q -o prog"
  "-c missing.c"
)
errors=(
  ""
  "-o"
  "-E -c x.c"
  "-o a -o b x.c"
  "-c -o one.o x.c y.c"
  "-Mz x.c"
  "-q x.c"
  "-V x.c"
  "-v"
  "-B ./tree/bin/ -c x.c"
)
models=("" -Mn -Mf -Mc -Ms -Md -Ml -Mg -M8 -M9 -M0)
verbosities=("" -v -vv -vvv)

# The first set: every shape with no pass failing.  A case of -v records which programs its
# command shapes start: the second set makes each of those fail in turn, and gives the
# recording passes' ways of handling their output to each.
first=$work/cases1.txt
{
  for m in "${models[@]}"; do
    for v in "${verbosities[@]}"; do
      for s in "${shapes[@]}"; do echo "tour|||$m $v $s"; done
      for s in "${errors[@]}"; do echo "tour|||$m $v $s"; done
      for p in file link dir; do
        echo "tour|$p||$m $v -c x.c"
        echo "tour|$p||$m $v -o prog x.c y.s"
      done
    done
  done
} | sed 's/  */ /g; s/| /|/g; s/ $//' >"$first"

# second_cases: from the first set's echo on the old side.
second_cases() {
  local n=0 line tree plant env args m v s programs p
  while IFS= read -r line; do
    n=$((n + 1))
    IFS='|' read -r tree plant env args <<<"$line"
    [ "$tree" = tour ] && [ -z "$plant" ] || continue
    case " $args " in *" -v "*) ;; *) continue ;; esac
    m=${args%% *}
    case $m in -M*) s=${args#"$m -v"} ;; *) m=""; s=${args#-v} ;; esac
    s=${s# }
    local known=no
    for k in "${shapes[@]}"; do [ "$k" = "$s" ] && known=yes; done
    [ "$known" = yes ] || continue
    programs=$(awk '!/=/ && !/^rm / { n = $1; sub(/.*\//, "", n); print n }' \
      "$work/old/$n.stderr" | { grep -E '\.exe$|^gcc$' || true; } | LC_ALL=C sort -u)
    for p in $programs; do
      for v in "" -vv; do
        echo "tour||TOUR_PASS_FAIL=$p|$m $v $s"
        [ -n "$recording_pass" ] && echo "rec||FAKE_PASS_REWRITE=$p|$m $v $s"
      done
      if [ -n "$recording_pass" ]; then
        echo "rec||FAKE_PASS_NOWRITE=$p|$m $s"
        echo "rec||FAKE_PASS_FAIL=$p FAKE_PASS_STATUS=7|$m $s"
        echo "rec||FAKE_PASS_REMOVE_FAIL=$p|$m $s"
      fi
    done
    if [ -n "$recording_pass" ]; then
      for v in "" -vv; do echo "rec|||$m $v $s"; done
    fi
  done <"$first" | sed 's/  */ /g; s/| /|/g; s/ $//'
}

# run_case SIDE VEK NUMBER LINE: runs one case in the folder of this shard and writes what it
# produced to SIDE/NUMBER.
run_case() {
  local side=$1 vek=$2 n=$3 line=$4 tree plant env args folder
  IFS='|' read -r tree plant env args <<<"$line"
  folder=$work/runs/$side.$shard/c
  rm -rf "$folder"
  mkdir -p "$folder"
  cp -R "$seed/." "$folder/"
  ln -s "$work/trees/$tree" "$folder/tree"
  case $plant in
  file) printf 'planted\n' >"$folder/\$\$00000\$" ;;
  link) printf 'user data\n' >"$folder/victim"; ln -s victim "$folder/\$\$00001\$" ;;
  dir) mkdir "$folder/\$\$00000\$" ;;
  esac
  local out=$work/$side/$n status
  (
    cd "$folder"
    # shellcheck disable=SC2086
    exec env -u VEKARGZ -u VEK_EXEC_PREFIX -u TOUR_PASS_FAIL VEK_PREFIX=./tree \
      FAKE_PASS_LOG=log $env bash -c 'exec -a "C:\\tools\\BIN\\vek.exe" "$0" "$@"' \
      "$vek" $args
  ) </dev/null >"$out.stdout" 2>"$out.stderr" && status=0 || status=$?
  {
    echo "status $status"
    (cd "$folder" && find . -path ./tree -prune -o ! -name . -printf '%y %p\n' | LC_ALL=C sort)
    (cd "$folder" && find . -path ./tree -prune -o -type f -print0 | LC_ALL=C sort -z |
      xargs -0 -r sha1sum)
  } >"$out.files"
}

# run_set FILE FIRST: every case of FILE, numbered from FIRST, in JOBS shards; each shard runs
# every JOBS-th case, first on the old side, then on the new one.
run_set() {
  local pids=() p
  for ((shard = 0; shard < jobs; shard++)); do
    (
      n=$(($2 - 1))
      while IFS= read -r line; do
        n=$((n + 1))
        [ $(((n - $2) % jobs)) -eq "$shard" ] || continue
        run_case old "$old_vek" "$n" "$line"
        run_case new "$new_vek" "$n" "$line"
      done <"$1"
    ) &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
}

run_set "$first" 1
second_cases >"$work/cases2.txt"
run_set "$work/cases2.txt" $(($(wc -l <"$first") + 1))
cases=$work/cases.txt
cat "$first" "$work/cases2.txt" >"$cases"
case_count=$(wc -l <"$cases")
echo "compare_driver: $case_count cases run, $jobs at once"

# ---- Comparison -------------------------------------------------------------------------------
differ=0
n=0
while IFS= read -r line; do
  n=$((n + 1))
  for part in stdout stderr files; do
    if ! cmp -s "$work/old/$n.$part" "$work/new/$n.$part"; then
      differ=$((differ + 1))
      echo "DIFFERS ($part): $line"
      diff "$work/old/$n.$part" "$work/new/$n.$part" | head -n 20 || true
    fi
  done
done <"$cases"
echo "compare_driver: $case_count cases, $differ differences"
[ "$differ" -eq 0 ]
