#!/usr/bin/env bash
# Renders a picture in tiles, or a fly-through in frames, with GNU parallel: on the local cores
# or on the machines of an --sshloginfile, then merges the tiles.
set -euo pipefail
script=parallel-render.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() {
    cat <<'TEXT'
Usage: parallel-render.sh (--tiles N | --frames N) -o OUT [options] SCENE [sdlrender options]

  --tiles N             render the picture as N tiles (sdlrender --tile K/N), then merge them
                        into OUT (sdlrender merge); N at most the picture's rows of blocks
  --frames N            render the fly-through of N frames (sdlrender --frames N --frame K, one
                        job per frame) as OUT with the frame's number before the extension;
                        give the camera path among the sdlrender options (--path FILE)
  -o, --output OUT      the picture (PNG, BMP or PFM), or the frames' name
  --jobs J              jobs at a time on each machine (default: one per core)
  --sshloginfile FILE   run the jobs on the machines listed in FILE (GNU parallel's format);
                        they must see this directory, the scene and sdlrender at the same paths
  --tile-dir DIR        where the tiles go (default: OUT without its extension, .tiles)
  --keep-tiles          keep the tiles after a merge (default: removed once merged)
  --sdlrender PATH      the renderer (default: $SDLRENDER, this checkout's release build, or
                        sdlrender on the PATH)

The sdlrender options (size, seed, --threads, ...) are the same for every job; -o, --tile,
--frame and --frames are this script's. The status is 0 when every picture was written.
TEXT
}

jobs="" sshloginfile=""
parse_own_option() {
    case $1 in
    --jobs) [ $# -ge 2 ] || usage_error "--jobs needs a number"; jobs=$2; used=2 ;;
    --sshloginfile) [ $# -ge 2 ] || usage_error "--sshloginfile needs a file"; sshloginfile=$2; used=2 ;;
    *) return 1 ;;
    esac
}
parse_command_line "$@"
command -v parallel >/dev/null || { echo "$script: GNU parallel is not installed" >&2; exit 1; }

run=(parallel --will-cite --halt now,fail=1)
[ -z "$jobs" ] || run+=(-j "$jobs")
[ -z "$sshloginfile" ] || run+=(--sshloginfile "$sshloginfile" --workdir "$PWD")
[ -t 2 ] && run+=(--bar)

if [ "$tiles" != 0 ]; then
    # Tiles of a failed render are of no use to a later one.
    $keep_tiles || trap '[ $? -eq 0 ] || rm -rf "$tile_dir"' EXIT
    "${run[@]}" -q "$sdlrender" "${render_args[@]}" --quiet --tile "{}/$tiles" \
        -o "$tile_dir/tile_{}.tile" ::: $(seq 1 "$tiles") >/dev/null
    mapfile -t files < <(tile_files)
    "$sdlrender" merge "${files[@]}" -o "$output"
    $keep_tiles || rm -r "$tile_dir"
else
    "${run[@]}" -q "$sdlrender" "${render_args[@]}" --quiet --frames "$frames" --frame "{}" \
        -o "$output" ::: $(seq 1 "$frames") >/dev/null
    echo "$script: wrote $frames frames as $output with the frame's number before the extension" >&2
fi
