# shellcheck shell=bash
# The fields of sdlrender's --stats line for the bench scripts, which source this file:
#   "sdlrender: wall time 1.234 s, 307200 rays, 248900 rays/s, peak memory 45 MB"
stats_seconds() { sed -E 's/.*wall time ([0-9.]+) s.*/\1/' <<<"$1"; }
stats_rays() { sed -E 's/.*s, ([0-9]+) rays,.*/\1/' <<<"$1"; }
stats_rate() { sed -E 's/.*rays, ([0-9]+) rays\/s.*/\1/' <<<"$1"; }
stats_mb() { sed -E 's/.*peak memory ([0-9]+) MB.*/\1/' <<<"$1"; }
# Whether the time A is shorter than B; any time is shorter than none (B empty).
shorter() { [ -z "$2" ] || awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
