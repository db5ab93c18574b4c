#!/usr/bin/env bash
# Benchmarks of bench/: the archive extraction comparison. A generated corpus of about 500 MB
# (text, Windows executables, incompressible data) is compressed with `7zz a -mx5` and
# extracted by `7zz x -mmt=1`, `7zz x` and `setupx x`; each run's wall time and peak memory
# come from /usr/bin/time -v. The corpus and archive are kept in $BENCH_WORK between runs.
#
#   bench/run.sh                 (after a host build; SETUPX=path overrides the tool)
#   BENCH_MB=100 bench/run.sh    smaller corpus
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_WORK:-$top/build/bench-archive}
size_mb=${BENCH_MB:-500}
setupx=${SETUPX:-$top/build/host/tools/setupx/setupx}

for tool in 7zz /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
[ -x "$setupx" ] || { echo "bench: $setupx not built (cmake --build build/host --target setupx)" >&2; exit 1; }

mkdir -p "$work"
archive="$work/corpus-$size_mb.7z"
if [ ! -f "$archive" ]; then
  echo "== generating a ${size_mb} MB corpus and compressing it (7zz a -mx5)"
  rm -rf "$work/corpus"
  python3 "$top/bench/archive/make_corpus.py" "$work/corpus" "$size_mb"
  (cd "$work/corpus" && 7zz a -mx5 "$archive" . >/dev/null)
fi
echo "archive: $(du -m "$archive" | cut -f1) MB packed, $(7zz l "$archive" | tail -1)"

# measure NAME COMMAND...: prints "NAME seconds peak_kib" after one run into a fresh directory.
measure() {
  local name=$1; shift
  rm -rf "$work/out"
  mkdir -p "$work/out"
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt" |
         awk -F: '{ if (NF == 3) print $1*3600 + $2*60 + $3; else print $1*60 + $2 }')
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  echo "$name $wall $rss"
}

results=()
results+=("$(measure 7zz_mmt1 7zz x -mmt=1 -y -o"$work/out" "$archive")")
results+=("$(measure 7zz 7zz x -y -o"$work/out" "$archive")")
results+=("$(measure setupx "$setupx" x "$archive" -o "$work/out")")
diff -r "$work/corpus" "$work/out" >/dev/null && echo "setupx output matches the corpus" ||
  { echo "bench: setupx output differs from the corpus" >&2; exit 1; }

printf '\n%-10s %10s %12s\n' tool seconds "peak MiB"
base_time=$(echo "${results[0]}" | cut -d' ' -f2)
for line in "${results[@]}"; do
  read -r name secs kib <<<"$line"
  printf '%-10s %10.2f %12.1f\n' "$name" "$secs" "$(echo "$kib / 1024" | bc -l)"
done
read -r _ ours_time ours_kib <<<"${results[2]}"
read -r _ mt_time _ <<<"${results[1]}"
printf '\nsetupx time / 7zz -mmt=1: %.2f\n' "$(echo "$ours_time / $base_time" | bc -l)"
printf 'setupx time / 7zz (multi-threaded): %.2f\n' "$(echo "$ours_time / $mt_time" | bc -l)"
printf 'setupx peak memory: %.1f MiB\n' "$(echo "$ours_kib / 1024" | bc -l)"
