# shellcheck shell=bash
# What parallel-render.sh and slurm-render.sh share: their command line, the renderer, the
# tile directory. Sourced, not run.

usage_error() {
    echo "$script: $1 (see --help)" >&2
    exit 2
}

# The renderer: --sdlrender PATH, else $SDLRENDER, else the release build of this checkout,
# else sdlrender on the PATH; always as an absolute path, for jobs that start elsewhere.
find_sdlrender() {
    local candidate=${sdlrender:-${SDLRENDER:-}}
    if [ -z "$candidate" ]; then
        candidate="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/release/src/sdlrender"
        [ -x "$candidate" ] || candidate=$(command -v sdlrender || true)
    fi
    [ -n "$candidate" ] && [ -x "$candidate" ] || usage_error "no sdlrender found; give --sdlrender PATH"
    sdlrender=$(cd "$(dirname "$candidate")" && pwd)/$(basename "$candidate")
}

# Reads the options both scripts take (and those of the caller, through parse_own_option);
# leaves the scene and the renderer's own options in render_args.
parse_command_line() {
    tiles=0 frames=0 output="" tile_dir="" keep_tiles=false sdlrender=""
    while [ $# -gt 0 ]; do
        case $1 in
        -h | --help) usage; exit 0 ;;
        --tiles) [ $# -ge 2 ] || usage_error "--tiles needs a number"; tiles=$2; shift 2 ;;
        --frames) [ $# -ge 2 ] || usage_error "--frames needs a number"; frames=$2; shift 2 ;;
        -o | --output) [ $# -ge 2 ] || usage_error "-o needs a file name"; output=$2; shift 2 ;;
        --tile-dir) [ $# -ge 2 ] || usage_error "--tile-dir needs a directory"; tile_dir=$2; shift 2 ;;
        --keep-tiles) keep_tiles=true; shift ;;
        --sdlrender) [ $# -ge 2 ] || usage_error "--sdlrender needs a path"; sdlrender=$2; shift 2 ;;
        --) shift; break ;;
        -*)
            local used=0
            parse_own_option "$@" || usage_error "unknown option $1"
            shift "$used"
            ;;
        *) break ;;
        esac
    done
    [ $# -ge 1 ] || usage_error "no scene file given"
    render_args=("$@")
    local a
    for a in "${render_args[@]:1}"; do
        case $a in
        -o | --output | --output=* | --tile | --tile=* | --frame | --frame=* | --frames | --frames=*)
            usage_error "$a belongs to $script, before the scene" ;;
        esac
    done
    [ -n "$output" ] || usage_error "no output given (-o FILE)"
    if [ "$tiles" != 0 ] && [ "$frames" != 0 ]; then usage_error "--tiles or --frames, not both"; fi
    if [ "$tiles" = 0 ] && [ "$frames" = 0 ]; then usage_error "--tiles N or --frames N expected"; fi
    local n=$tiles
    [ "$tiles" != 0 ] || n=$frames
    [[ $n =~ ^[1-9][0-9]{0,5}$ ]] || usage_error "a count from 1 to 999999 expected [$n]"
    find_sdlrender
    mkdir -p "$(dirname "$output")" || exit 1
    # The tiles beside the picture, in a directory of their own.
    if [ "$tiles" != 0 ]; then
        [ -n "$tile_dir" ] || tile_dir="${output%.*}.tiles"
        mkdir -p "$tile_dir" || exit 1
        tile_dir=$(cd "$tile_dir" && pwd)
    fi
}

# The tile files of the render, in order.
tile_files() {
    local k
    for ((k = 1; k <= tiles; k++)); do echo "$tile_dir/tile_$k.tile"; done
}
