#!/usr/bin/env bash
# Renders a picture in tiles, or a fly-through in frames, as a Slurm job array: one task per
# tile or frame, and for tiles a merge job that runs once every tile is done.
set -euo pipefail
script=slurm-render.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() {
    cat <<'TEXT'
Usage: slurm-render.sh (--tiles N | --frames N) -o OUT [options] SCENE [sdlrender options]

  --tiles N             a job array of N tasks, task K rendering sdlrender --tile K/N, and a
                        merge job (sdlrender merge) that runs after all of them succeeded and
                        writes OUT; N at most the picture's rows of blocks
  --frames N            a job array of N tasks, task K rendering frame K of the fly-through
                        (sdlrender --frames N --frame K) as OUT with the frame's number before
                        the extension; give the camera path among the sdlrender options
  -o, --output OUT      the picture (PNG, BMP or PFM), or the frames' name
  --cpus C              CPUs per task, and sdlrender --threads C (default: 1)
  --max-running M       at most M tasks of the array at a time (default: no limit)
  --sbatch OPTION       one more option for every sbatch call (--partition=..., --time=...);
                        may be given more than once
  --wait                wait for the jobs to end; the status is then theirs (default: submit
                        and return)
  --tile-dir DIR        where the tiles and the jobs' logs go (default: OUT without its
                        extension, .tiles; with --frames: OUT without its extension, .logs)
  --keep-tiles          keep the tiles after the merge (default: removed once merged)
  --sdlrender PATH      the renderer (default: $SDLRENDER, this checkout's release build, or
                        sdlrender on the PATH)

The tasks run in this directory (sbatch --chdir) and must see it, the scene and sdlrender at
the same paths. The job ids are printed; each task's output is in the tile directory's logs/.
TEXT
}

cpus=1 max_running="" wait=false sbatch_options=()
parse_own_option() {
    case $1 in
    --cpus) [ $# -ge 2 ] || usage_error "--cpus needs a number"; cpus=$2; used=2 ;;
    --max-running) [ $# -ge 2 ] || usage_error "--max-running needs a number"; max_running=$2; used=2 ;;
    --sbatch) [ $# -ge 2 ] || usage_error "--sbatch needs an option"; sbatch_options+=("$2"); used=2 ;;
    --wait) wait=true; used=1 ;;
    *) return 1 ;;
    esac
}
parse_command_line "$@"
[[ $cpus =~ ^[1-9][0-9]{0,2}$ ]] || usage_error "--cpus: a number from 1 to 999 expected [$cpus]"
[ -z "$max_running" ] || [[ $max_running =~ ^[1-9][0-9]{0,5}$ ]] ||
    usage_error "--max-running: a positive number expected [$max_running]"
command -v sbatch >/dev/null || { echo "$script: sbatch is not installed" >&2; exit 1; }

if [ "$tiles" != 0 ]; then
    count=$tiles
    job_dir=$tile_dir
else
    count=$frames
    job_dir=${tile_dir:-${output%.*}.logs}
    mkdir -p "$job_dir"
    job_dir=$(cd "$job_dir" && pwd)
fi
mkdir -p "$job_dir/logs"
name="sdlrender-$(basename "${output%.*}")"

# The jobs' scripts, with every argument quoted for bash; the task's number is filled in when
# it runs.
quoted() { printf '%q ' "$@"; }
render=("$sdlrender" "${render_args[@]}" --quiet)
[ "$cpus" = 1 ] || render+=(--threads "$cpus")
{
    echo '#!/usr/bin/env bash'
    if [ "$tiles" != 0 ]; then
        echo "exec $(quoted "${render[@]}") --tile \"\$SLURM_ARRAY_TASK_ID/$tiles\" \\"
        echo "    -o $(printf %q "$tile_dir")/tile_\$SLURM_ARRAY_TASK_ID.tile"
    else
        echo "exec $(quoted "${render[@]}") --frames $frames --frame \"\$SLURM_ARRAY_TASK_ID\" \\"
        echo "    -o $(printf %q "$output")"
    fi
} >"$job_dir/task.sh"

# With --wait: whether every task (or the one job) of a finished job completed. sbatch --wait
# also returns 0 for a job cancelled because its dependency failed.
completed() {
    local states
    states=$(scontrol show job -o "$1" | grep -o 'JobState=[A-Z_]*' | sort -u)
    [ "$states" = JobState=COMPLETED ]
}

array="1-$count${max_running:+%$max_running}"
common=(--parsable --chdir "$PWD" "${sbatch_options[@]}")
task_wait=()
[ "$tiles" = 0 ] && $wait && task_wait=(--wait)
array_job=$(sbatch "${common[@]}" "${task_wait[@]}" --job-name "$name" --array "$array" \
    --cpus-per-task "$cpus" --output "$job_dir/logs/task_%a.log" "$job_dir/task.sh")
array_job=${array_job%%;*}

if [ "$tiles" = 0 ]; then
    if $wait; then
        completed "$array_job" || {
            echo "$script: not every frame was rendered; see $job_dir/logs/" >&2
            exit 1
        }
        echo "$script: job array $array_job rendered $frames frames as $output with the frame's number before the extension"
    else
        echo "$script: job array $array_job renders $frames frames as $output with the frame's number before the extension"
    fi
    exit 0
fi

mapfile -t files < <(tile_files)
{
    echo '#!/usr/bin/env bash'
    echo "set -e"
    echo "$(quoted "$sdlrender" merge "${files[@]}" -o "$output")"
    $keep_tiles || echo "rm -f $(quoted "${files[@]}")"
} >"$job_dir/merge.sh"
merge_wait=()
$wait && merge_wait=(--wait)
# A failed tile cancels the merge instead of leaving it waiting for ever.
echo "$script: job array $array_job renders $tiles tiles into $tile_dir"
merge_job=$(sbatch "${common[@]}" "${merge_wait[@]}" --job-name "$name-merge" \
    --dependency "afterok:$array_job" --kill-on-invalid-dep=yes \
    --output "$job_dir/logs/merge.log" "$job_dir/merge.sh") || true
merge_job=${merge_job%%;*}
if ! $wait; then
    echo "$script: job $merge_job merges them into $output"
elif [ -n "$merge_job" ] && completed "$merge_job"; then
    echo "$script: job $merge_job merged them into $output"
else
    echo "$script: no picture: not every tile was rendered, or the merge failed; see $job_dir/logs/" >&2
    exit 1
fi
