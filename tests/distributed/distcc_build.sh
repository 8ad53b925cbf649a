#!/bin/sh
# A distributed build: two compile daemons on loopback ports of their own, one working
# folder for both (where their jobs run vek -c side by side), and a project of 36 sources
# built by make -j16 with CC="distcc vek" and the content-carrying stand-in passes.  Checks
# that every object is byte for byte what a local vek -c makes of its source, that both
# daemons compiled, that a compile with -MD -MF FILE or -Wp,-MD,FILE is distributed and
# writes the dependency file a local run writes, that no temporary $$NNNNN$ is left in the
# daemons' folder, and that a daemon stopped in the middle of a build makes the build fall
# back or fail, never leave a wrong object.  Exit 77 (skipped) without distcc, distccd or make.
#
#   distcc_build.sh BIN_DIR CONTENT_PASS SCRATCH_DIR
set -u
bin=$1 pass=$2 scratch=$3
. "$(dirname "$0")/project.sh"
need_tools distcc distccd make setsid flock
sources=36
start_scratch
export DISTCC_DIR=$scratch/client DISTCC_BACKOFF_PERIOD=0 DISTCC_IO_TIMEOUT=60
mkdir -p "$DISTCC_DIR" || exit 1

# The daemons' side: a host installation of vek and the same passes, and the one working
# folder of both.  A daemon started by root runs its jobs as nobody, which must reach all of
# that; when it cannot reach the build folder, the daemons' side lives in a folder of its own
# under /tmp, and their logs are copied back here at the end.
user_option=
side=$scratch/daemons
if [ "$(id -u)" -eq 0 ]; then
    user_option="--user nobody"
    mkdir -p "$side" || exit 1
    if ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$side" 2>/dev/null; then
        side=$(mktemp -d /tmp/vek-distcc.XXXXXX) || exit 1
        chmod 755 "$side"
    fi
fi
host=$side/host
work=$side/work
mkdir -p "$host/bin" "$work" || exit 1
cp "$bin/vek" "$host/bin/vek" || exit 1
make_pass_tree "$pass" "$host/passes"
[ -n "$user_option" ] && chown nobody "$work"

daemons=
# Each daemon inherits at its start a lock that the shell took on NAME.lock in the daemons'
# folder, and hands it on to its workers and jobs: the lock is held exactly while one of them
# runs, so that the test learns that they ended without probing a process number, which may be
# another process's once the shell has reaped the daemon.  While the lock is held, the
# daemon's process group still has a member and its number is the group's own.
running() { ! flock -n "$1" true; }
# stop_daemon NAME PID: the daemon and its jobs, which run in its own process group (the
# shell's kill takes no process group, so the system's does it).
stop_daemon() {
    lock=$side/$1.lock
    running "$lock" && env kill -TERM -- "-$2" 2>/dev/null
    if ! flock -w 10 "$lock" true; then
        fail "daemon $2 or one of its jobs did not end on SIGTERM"
        running "$lock" && env kill -KILL -- "-$2" 2>/dev/null
        flock -w 10 "$lock" true
    fi
    wait "$2" 2>/dev/null
}
finish() {
    for daemon in $daemons; do stop_daemon "${daemon%%:*}" "${daemon#*:}"; done
    if [ "$side" != "$scratch/daemons" ]; then
        cp "$side"/*.log "$scratch"/ 2>/dev/null
        rm -rf "$side"
    fi
}
trap finish EXIT
trap 'exit 2' INT TERM HUP

# start_daemon NAME: a daemon listening on 127.0.0.1 only, on the first free port from one of
# this run's own; sets port and pid.  Its jobs take 100 ms a pass, so that a build is still
# running when one daemon is stopped.
start_daemon() {
    log=$side/$1.log
    lock=$side/$1.lock
    try=0
    while [ $try -lt 40 ]; do
        port=$((20000 + ($$ * 37 + try * 101 + ${#daemons} * 7) % 40000))
        try=$((try + 1))
        : >"$log" && { [ -z "$user_option" ] || chown nobody "$log"; }
        exec 9>"$lock" && flock -w 10 9 || exit 1
        VEK_PREFIX=$host/passes TMPDIR=$work CONTENT_PASS_DELAY_MS=100 \
            DISTCCD_PATH="$host/bin:/usr/bin:/bin" \
            setsid distccd --daemon --no-detach --listen 127.0.0.1 --allow 127.0.0.1 \
                --port "$port" --jobs 8 --log-file "$log" --log-level info \
                --enable-tcp-insecure $user_option </dev/null &
        pid=$!
        exec 9>&-
        i=0
        while running "$lock" && ! grep -q 'listening on' "$log" && [ $i -lt 50 ]; do
            sleep 0.1
            i=$((i + 1))
        done
        if running "$lock" && grep -q 'listening on' "$log"; then
            daemons="$daemons $1:$pid"
            return
        fi
        stop_daemon "$1" "$pid"
    done
    cat "$log"
    echo "FAIL: no daemon could listen on a port of this run"
    exit 1
}
start_daemon first
port_a=$port pid_a=$pid
start_daemon second
port_b=$port pid_b=$pid
export DISTCC_HOSTS="127.0.0.1:$port_a/8 127.0.0.1:$port_b/8"
echo "daemons on 127.0.0.1:$port_a (pid $pid_a) and 127.0.0.1:$port_b (pid $pid_b)"

project=$scratch/project
make_project "$project" "$sources"
make_reference "$project" "$scratch/reference" "$host/passes"
export VEK_PREFIX=$host/passes

# Every object compiled by a daemon: no fall-back to a local compile.
(cd "$project" && DISTCC_FALLBACK=0 DISTCC_SKIP_LOCAL_RETRY=1 make -j16 CC="distcc vek") \
    >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; fail "make -j16 CC=\"distcc vek\""; }
check_objects "$project" "$scratch/reference" "distributed build" all
jobs_a=$(grep -c COMPILE_OK "$side/first.log")
jobs_b=$(grep -c COMPILE_OK "$side/second.log")
echo "the daemons compiled $jobs_a and $jobs_b objects"
[ "$jobs_a" -gt 0 ] && [ "$jobs_b" -gt 0 ] || fail "a daemon received no job"
[ $((jobs_a + jobs_b)) -eq "$sources" ] || fail "$((jobs_a + jobs_b)) remote compiles, not $sources"
left=$(ls -A "$work" | grep '^\$\$' | head -3)
[ -z "$left" ] || fail "temporaries left in the daemons' folder: $left"

# The dependency options: distcc preprocesses here with them (-Wp,-MD,FILE turned into -MD -MF
# FILE) and compiles on a daemon without them; every dependency file is the one a local vek
# writes, and every object is still made by a daemon.
for dep in '-MD -MF $*.dep' '-Wp,-MD,$*.dep'; do
    rm -f "$project"/*.o "$project"/*.dep
    before=$(cat "$side/first.log" "$side/second.log" | grep -c COMPILE_OK)
    (cd "$project" && DISTCC_FALLBACK=0 DISTCC_SKIP_LOCAL_RETRY=1 make -j16 CC="distcc vek" \
        FLAGS="$dep") >"$scratch/build.log" 2>&1 ||
        { cat "$scratch/build.log"; fail "make -j16 CC=\"distcc vek\" FLAGS='$dep'"; }
    check_objects "$project" "$scratch/reference" "distributed build with $dep" all
    remote=$(( $(cat "$side/first.log" "$side/second.log" | grep -c COMPILE_OK) - before ))
    [ "$remote" -eq "$sources" ] || fail "with $dep: $remote remote compiles, not $sources"
    local_build=$scratch/local-dep
    rm -rf "$local_build" && cp -R "$project" "$local_build" &&
        rm -f "$local_build"/*.dep "$local_build"/*.o || exit 1
    (cd "$local_build" && make -j16 CC=vek FLAGS="$dep") >"$scratch/local.log" 2>&1 ||
        { cat "$scratch/local.log"; fail "with $dep: the local build"; }
    for want in "$local_build"/s*.dep; do
        cmp -s "$want" "$project/${want##*/}" ||
            fail "with $dep: ${want##*/} is not the dependency file of a local build"
    done
    echo "with $dep: $remote remote compiles; dependency files as a local build writes them"
done

# The second daemon is stopped while the build runs: distcc retries elsewhere or locally, or
# the build fails; what is there is right either way.
rm -f "$project"/*.o
(cd "$project" && exec make -k -j16 CC="distcc vek") >"$scratch/stopped.log" 2>&1 &
build=$!
i=0
while [ "$(ls "$project" | grep -c '\.o$')" -lt 4 ] && [ $i -lt 300 ]; do sleep 0.05; i=$((i + 1)); done
echo "stopping the second daemon with $(ls "$project" | grep -c '\.o$') of $sources objects made"
stop_daemon second "$pid_b"
daemons="first:$pid_a"
if wait "$build"; then
    check_objects "$project" "$scratch/reference" "build with a daemon stopped" all
else
    echo "the build with a daemon stopped failed:"
    grep -i -e error -e 'make:' "$scratch/stopped.log" | head -5
    grep -q -i error "$scratch/stopped.log" || fail "the failed build reported no error"
    check_objects "$project" "$scratch/reference" "build with a daemon stopped"
fi
left=$(ls -A "$work" | grep '^\$\$' | head -3)
[ -z "$left" ] || fail "temporaries left in the daemons' folder after the stop: $left"

[ "$failures" -eq 0 ] || exit 1
echo "distributed build as expected"
