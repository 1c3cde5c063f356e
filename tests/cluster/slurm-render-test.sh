#!/usr/bin/env bash
# tools/cluster/slurm-render.sh on a real single-node Slurm that this test starts and stops
# itself (munged, slurmctld, slurmd from a generated slurm.conf in a temporary directory): the
# job array of tiles and the merge give the bytes of a single run, and a failed tile cancels
# the merge. Usage: slurm-render-test.sh SDLRENDER SOURCE_DIR. Exit 77 (skipped) when the
# daemons cannot be started here, unless CI=true.
set -euo pipefail
sdlrender=$1
source_dir=$2
skip() {
    echo "slurm-render-test: $1" >&2
    if [ "${CI:-}" = true ]; then
        echo "slurm-render-test: CI=true: failing instead of skipping" >&2
        exit 1
    fi
    exit 77
}
for tool in munged slurmctld slurmd sbatch squeue sinfo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/deps installs slurm-wlm and munge)"
done
[ "$(id -u)" -eq 0 ] || skip "the daemons need root"

work=$(mktemp -d "${TMPDIR:-/tmp}/slurm-render-test.XXXXXX")
started=()
stop_daemons() {
    # Jobs first, so that no step outlives its daemon; then each daemon by its own pid.
    if [ -f "$work/slurm.conf" ] && [ -f "$work/slurmctld.pid" ]; then
        SLURM_CONF=$work/slurm.conf timeout 10 scancel --quiet --user root 2>/dev/null || true
    fi
    local name pid
    for name in slurmd slurmctld munged; do
        [ -f "$work/$name.pid" ] || continue
        pid=$(cat "$work/$name.pid")
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
}
finish() {
    local status=$?
    stop_daemons
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        for log in "$work"/*.log "$work"/render/*/logs/*.log; do
            [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
        done
    fi
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
    exit "$status"
}
trap finish EXIT
trap 'exit 1' INT TERM

# Two free ports next to each other, away from other runs of this test on the machine.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 100); do
    port=$((20000 + RANDOM % 20000))
    port_free "$port" && port_free $((port + 1)) && break
done
node=$(hostname -s)
# Enough for the four tiles of two threads at once, never more than the machine has.
cpus=$(nproc)
[ "$cpus" -le 8 ] || cpus=8
mkdir -p "$work/state" "$work/spool"
cat >"$work/slurm.conf" <<CONF
ClusterName=sdlrender$$
SlurmctldHost=$node(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$work/munge.socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
# Tasks start at once instead of in the scheduler's rounds of a few seconds.
SchedulerParameters=batch_sched_delay=0,sched_interval=1
ReturnToService=2
MpiDefault=none
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=render Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf

munged --socket="$work/munge.socket" --pid-file="$work/munged.pid" --log-file="$work/munged.log" \
    --seed-file="$work/munge.seed" --force || skip "munged does not start"
slurmctld -f "$SLURM_CONF" || skip "slurmctld does not start"
slurmd -f "$SLURM_CONF" || skip "slurmd does not start"
for _ in $(seq 60); do
    [ "$(sinfo -h -o %t 2>/dev/null)" = idle ] && break
    sleep 0.5
done
[ "$(sinfo -h -o %t 2>/dev/null)" = idle ] || skip "the node did not become idle"

# The scene with random effects everywhere; small pictures keep the test short.
cd "$work"
mkdir render
cp "$source_dir/scenes/motionblur.sdl" render/mb.sdl
cd render
options=(--width 64 --height 40 --aa 1 --jitter --shadows 2 --bundle 3 --seed 11)
"$sdlrender" mb.sdl "${options[@]}" --threads 2 --quiet -o single.png >/dev/null

slurm=$source_dir/tools/cluster/slurm-render.sh
"$slurm" --tiles 4 --cpus 2 --wait --sdlrender "$sdlrender" -o merged.png mb.sdl "${options[@]}"
cmp single.png merged.png
[ -z "$(ls merged.tiles/*.tile 2>/dev/null)" ] || { echo "the tiles were not removed" >&2; exit 1; }
for k in 1 2 3 4; do
    grep -q "#rays shot" "merged.tiles/logs/task_$k.log" || { echo "no report of task $k" >&2; exit 1; }
done

# Frames of a fly-through, each its own task.
printf '2\n0 2 3\n2 2 3\n' >fly.path
"$slurm" --frames 3 --wait --sdlrender "$sdlrender" -o fly.png mb.sdl "${options[@]}" --path fly.path
for k in 1 2 3; do
    "$sdlrender" mb.sdl "${options[@]}" --quiet --eye "$((k - 1)),2,3" -o eye.png >/dev/null
    cmp eye.png "fly_000$k.png"
done

# A tile that fails (more tiles than block rows) cancels the merge: no picture.
if "$slurm" --tiles 2 --wait --sdlrender "$sdlrender" -o never.png mb.sdl "${options[@]}" \
    --block 64 >/dev/null 2>&1; then
    echo "a failed tile left the merge standing" >&2
    exit 1
fi
[ ! -e never.png ] || { echo "a picture from failed tiles" >&2; exit 1; }
grep -q "can't be cut into 2 tiles" never.tiles/logs/task_1.log
echo "slurm-render-test: passed"
