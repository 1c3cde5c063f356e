#!/usr/bin/env bash
# tools/cluster/parallel-render.sh with GNU parallel on the local cores: four tiles merge into
# the bytes of a single run, the frames of a fly-through are those of --eye at the path's
# points, and a failed tile leaves no picture and no tiles. Usage: parallel-render-test.sh
# SDLRENDER SOURCE_DIR.
set -euo pipefail
sdlrender=$1
source_dir=$2
command -v parallel >/dev/null || { echo "GNU parallel is not installed (scripts/deps)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/parallel-render-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$source_dir/scenes/motionblur.sdl" mb.sdl
script=$source_dir/tools/cluster/parallel-render.sh
options=(--width 64 --height 40 --aa 1 --jitter --shadows 2 --bundle 3 --seed 5)

"$sdlrender" mb.sdl "${options[@]}" --threads 4 --quiet -o single.png >/dev/null
"$script" --tiles 4 --jobs 4 --sdlrender "$sdlrender" -o merged.png mb.sdl "${options[@]}"
cmp single.png merged.png
[ ! -e merged.tiles ] || { echo "the tiles were not removed" >&2; exit 1; }
"$script" --tiles 4 --keep-tiles --tile-dir kept --sdlrender "$sdlrender" -o kept.png mb.sdl \
    "${options[@]}"
cmp single.png kept.png
[ "$(ls kept)" = "$(printf 'tile_%d.tile\n' 1 2 3 4)" ] || { echo "not the tiles kept" >&2; exit 1; }

printf '2\n0 2 3\n2 2 3\n' >fly.path
"$script" --frames 3 --sdlrender "$sdlrender" -o fly.png mb.sdl "${options[@]}" --path fly.path
for k in 1 2 3; do
    "$sdlrender" mb.sdl "${options[@]}" --quiet --eye "$((k - 1)),2,3" -o eye.png >/dev/null
    cmp eye.png "fly_000$k.png"
done

# One block row cannot make two tiles: the jobs fail, and nothing is left behind.
if "$script" --tiles 2 --sdlrender "$sdlrender" -o never.png mb.sdl "${options[@]}" --block 64 \
    2>err.txt; then
    echo "failed tiles gave a picture" >&2
    exit 1
fi
grep -q "can't be cut into 2 tiles" err.txt
[ ! -e never.png ] && [ ! -e never.tiles ] || { echo "a failed render left files" >&2; exit 1; }
# The script's own usage errors.
for args in "--tiles 4 mb.sdl" "--tiles 4 -o x.png" "--tiles 0 -o x.png mb.sdl" \
    "--tiles 2 --frames 2 -o x.png mb.sdl" "--tiles 2 -o x.png mb.sdl --tile 1/2"; do
    status=0
    # shellcheck disable=SC2086
    "$script" --sdlrender "$sdlrender" $args 2>/dev/null || status=$?
    [ "$status" = 2 ] || { echo "status $status for: $args" >&2; exit 1; }
done
echo "parallel-render-test: passed"
