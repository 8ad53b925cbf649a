#!/usr/bin/env bash
# Differential check of two builds of kenx, romweld and segsplit: both builds run the same
# cases and every byte they produce must agree.
#
#   tests/differential/compare_builds.sh OLD_BUILD NEW_BUILD [WORK_DIR]
#
# A program is found in BUILD/bin/ or in BUILD/inspector/ and BUILD/imagetools/.  The inputs
# are the example files of NEW_BUILD/examples, the fixtures the fuzz seeds program writes (it
# is taken from NEW_BUILD, or built there), and the truncation sweep's inputs: every prefix of
# every fixture, as a plain file and as the only member of an archive, and for the image tools
# every cut of a boot executable or of the executable placed after it.  kenx runs in all three
# personalities and with -o; each image tool case runs in a fresh copy of its inputs.  For every
# case the exit status, standard output, standard error and every file left in its directory
# are compared.  Prints the number of cases and each difference; exit status 0 when there is
# none, 1 when there is one, 2 when the script cannot run.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '2,14p' "$0" >&2
  exit 2
fi
old_build=$(cd "$1" && pwd)
new_build=$(cd "$2" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
work=${3:-$(mktemp -d "${TMPDIR:-/tmp}/compare_builds.XXXXXX")}
mkdir -p "$work"
work=$(cd "$work" && pwd)
jobs=$(nproc 2>/dev/null || echo 4)

find_program() {
  local build=$1 name=$2 dir
  for dir in bin inspector imagetools tests/hardening fuzz; do
    if [ -x "$build/$dir/$name" ]; then
      echo "$build/$dir/$name"
      return
    fi
  done
  echo "compare_builds: no $name in $build" >&2
  exit 2
}

for build in "$old_build" "$new_build"; do
  for p in kenx romweld segsplit; do find_program "$build" "$p" >/dev/null; done
done
[ -d "$new_build/examples" ] || { echo "compare_builds: no $new_build/examples" >&2; exit 2; }
if ! seeds_program=$(find_program "$new_build" fuzz_seeds 2>/dev/null); then
  cmake --build "$new_build" --target fuzz_seeds >/dev/null
  seeds_program=$(find_program "$new_build" fuzz_seeds)
fi

# ---- Inputs ---------------------------------------------------------------------------------
in=$work/inputs
rm -rf "$in" "$work/old" "$work/new"
mkdir -p "$in/examples" "$in/fixtures" "$in/cuts" "$in/pairs"
cp "$new_build"/examples/{boot.out,prog1.out,prog2.out,hello,hello.o,world.o,libhello.a,old} \
  "$in/examples/"
"$seeds_program" "$work/seeds"

# A kenx seed is one byte that says how the fuzz target hands the rest over, then the fixture.
for f in "$work"/seeds/kenx/*; do
  case $f in *.member) continue ;; esac
  tail -c +2 "$f" >"$in/fixtures/$(basename "$f")"
done
# A romweld seed is the boot executable's length (low byte first), the boot executable and the
# executable placed after it.
for f in "$work"/seeds/romweld/*; do
  name=$(basename "$f")
  boot_len=$(od -An -tu2 -N2 --endian=little "$f" | tr -d ' ')
  mkdir -p "$in/pairs/$name"
  tail -c +3 "$f" | head -c "$boot_len" >"$in/pairs/$name/boot.out"
  tail -c +$((3 + boot_len)) "$f" >"$in/pairs/$name/a1.out"
done

# The 60-byte header of an archive member named p.o holding `len` bytes.
member_header() {
  printf '%-16s%-12s%-6s%-6s%-8s%-10s`\n' p.o 0 0 0 644 "$1"
}

# Every prefix of every fixture, plain and as an archive member (padded to an even size).
make_cuts() {
  local f=$1 name len size
  name=$(basename "$f")
  size=$(wc -c <"$f")
  for ((len = 0; len <= size; len++)); do
    head -c "$len" "$f" >"$in/cuts/$name.$len"
    {
      printf '!<arch>\n'
      member_header "$len"
      cat "$in/cuts/$name.$len"
      if ((len & 1)); then printf '\n'; fi
    } >"$in/cuts/$name.$len.a"
  done
}
for f in "$in"/fixtures/* "$work"/seeds/segsplit/*; do make_cuts "$f" & done
wait
cp "$work"/seeds/segsplit/* "$in/fixtures/"

# ---- Cases ----------------------------------------------------------------------------------
# One line per case: id, program, argument 0, input directory, files copied into a fresh
# directory for the run ("-": none, the run reads the input directory in place), arguments.
cases=$work/cases
{
  ex=(boot.out prog1.out prog2.out hello hello.o world.o libhello.a old)
  k=0
  for opts in "" "-s" "-n" "-n -o" "-o"; do
    for f in "${ex[@]}" missing; do
      echo "ex$((k++))	kenx	kenx	examples	-	$opts $f"
    done
    echo "ex$((k++))	kenx	kenx	examples	-	$opts ${ex[*]}"
    echo "ex$((k++))	kenx	kenx	examples	-	$opts libhello.a hello.o missing hello world.o"
  done
  for argv0 in size nm /usr/bin/size bin/nmx; do
    echo "ex$((k++))	kenx	$argv0	examples	-	libhello.a hello old"
  done
  all=$(IFS=,; echo "${ex[*]}")
  echo "ex$((k++))	kenx	kenx	examples	-	"
  echo "ex$((k++))	romweld	romweld	examples	$all	mem.bin boot.out prog1.out prog2.out"
  echo "ex$((k++))	romweld	romweld	examples	$all	prog1.out boot.out prog1.out"
  echo "ex$((k++))	romweld	romweld	examples	$all	mem.bin hello hello.o"
  echo "ex$((k++))	romweld	romweld	examples	$all	mem.bin"
  echo "ex$((k++))	romweld	romweld	examples	$all	mem.bin missing"
  echo "ex$((k++))	romweld	romweld	examples	$all	mem.bin prog1.out missing"
  echo "ex$((k++))	segsplit	segsplit	examples	$all	prog1.out text.bin data.bin sizes.asm"
  echo "ex$((k++))	segsplit	segsplit	examples	$all	prog1.out text.bin ./prog1.out sizes.asm"
  echo "ex$((k++))	segsplit	segsplit	examples	$all	hello.o text.bin data.bin sizes.asm"
  echo "ex$((k++))	segsplit	segsplit	examples	$all	prog1.out text.bin"

  # The fixtures together, so that a listing of several files and the totals are compared.
  fixtures=$(cd "$in/fixtures" && ls)
  for opts in "" "-s" "-n" "-n -o"; do
    echo "fx$((k++))	kenx	kenx	fixtures	-	$opts" $fixtures
  done
  for f in "$work"/seeds/kenx/*; do
    echo "sd$((k++))	kenx	kenx	seeds	-	-s kenx/$(basename "$f")"
  done

  # The truncation sweep: each cut alone in each personality.
  for f in $(cd "$in/cuts" && ls); do
    for argv0 in kenx size nm; do
      echo "ct$((k++))	kenx	$argv0	cuts	-	$f"
    done
    echo "ct$((k++))	kenx	nm	cuts	-	-o $f"
  done
  for f in $(cd "$work/seeds/segsplit" && ls); do
    size=$(wc -c <"$work/seeds/segsplit/$f")
    for ((len = 0; len <= size; len++)); do
      echo "sp$((k++))	segsplit	segsplit	cuts	$f.$len	$f.$len text.bin data.bin sizes.asm"
    done
  done
  for pair in $(cd "$in/pairs" && ls); do
    echo "rw$((k++))	romweld	romweld	pairs/$pair	boot.out,a1.out	mem.bin boot.out a1.out"
  done
} >"$cases"

# Romweld cuts: the boot executable or the one after it cut short, each in its own directory.
for pair in $(cd "$in/pairs" && ls); do
  for part in boot.out a1.out; do
    size=$(wc -c <"$in/pairs/$pair/$part")
    for ((len = 0; len < size; len++)); do
      d="$in/pairs/$pair.$part.$len"
      mkdir -p "$d"
      cp "$in/pairs/$pair"/{boot.out,a1.out} "$d/"
      head -c "$len" "$in/pairs/$pair/$part" >"$d/$part"
      echo "rc$len.$pair.$part	romweld	romweld	pairs/$pair.$part.$len	boot.out,a1.out	mem.bin boot.out a1.out"
    done
  done
done >>"$cases"
mkdir -p "$in/seeds"
cp -r "$work/seeds/kenx" "$in/seeds/"

# ---- Runs -----------------------------------------------------------------------------------
# Each case leaves one record, "status S out N err M" then the bytes of standard output and of
# standard error, and, when it ran in a fresh directory, that directory as the run left it.
run_cases() {
  local build=$1 tree=$2 list=$3
  local id program argv0 dir copy args prog cwd status
  local kenx romweld segsplit
  kenx=$(find_program "$build" kenx)
  romweld=$(find_program "$build" romweld)
  segsplit=$(find_program "$build" segsplit)
  while IFS=$'\t' read -r id program argv0 dir copy args; do
    case $program in
      kenx) prog=$kenx ;;
      romweld) prog=$romweld ;;
      segsplit) prog=$segsplit ;;
    esac
    if [ "$copy" = - ]; then
      cwd=$in/$dir
    else
      cwd=$tree/w/$id
      mkdir -p "$cwd"
      (cd "$in/$dir" && IFS=, && cp $copy "$cwd/" 2>/dev/null) || true
    fi
    # shellcheck disable=SC2086
    (cd "$cwd" && exec -a "$argv0" "$prog" $args) >"$tree/out.$id" 2>"$tree/err.$id" </dev/null &&
      status=0 || status=$?
    {
      echo "status $status out $(wc -c <"$tree/out.$id") err $(wc -c <"$tree/err.$id")"
      cat "$tree/out.$id" "$tree/err.$id"
    } >"$tree/r/$id"
    rm -f "$tree/out.$id" "$tree/err.$id"
  done <"$list"
}

split -n "l/$jobs" "$cases" "$work/part."
for side in old new; do
  build=$old_build
  [ $side = new ] && build=$new_build
  mkdir -p "$work/$side/r" "$work/$side/w"
  for part in "$work"/part.*; do run_cases "$build" "$work/$side" "$part" & done
  wait
done
rm -f "$work"/part.*

count=$(wc -l <"$cases")
if diff -rq "$work/old" "$work/new" >"$work/differences"; then
  echo "compare_builds: $count cases, no difference"
  rm -rf "$work/old" "$work/new" "$work/inputs" "$work/seeds"
  [ $# -ge 3 ] || rm -rf "$work"
  exit 0
fi
echo "compare_builds: $count cases, $(wc -l <"$work/differences") differences:"
head -50 "$work/differences"
echo "(everything is kept in $work; the cases are listed in $work/cases)"
exit 1
