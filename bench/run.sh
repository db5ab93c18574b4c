#!/usr/bin/env bash
# The extraction benchmark: setupx against 7zz on the same three archives, each extracted by
#   setupx x -mmt=1      setupx on one thread
#   setupx x             setupx on all cores (its default)
#   7zz x -mmt=1         7zz on one thread
#   7zz x                7zz on all cores
# with wall time and peak memory from /usr/bin/time -v (the median time and the highest peak of
# BENCH_RUNS runs). The archives:
#   blocks  the generated corpus (text, Windows executables, incompressible data) as
#           `pack payload` writes it by default: LZMA2 in blocks that decode in parallel
#   solid   the same corpus as one solid block (`pack payload --one-block`)
#   small   many small files of text and binary data, encrypted with encrypted headers
#   ppmd    the same corpus as `7zz a -m0=PPMd` writes it (PPMd, BCJ before the executables)
# Every output is compared with its source (diff -r). The table of each archive ends with the
# goals: setupx (all cores) against 7zz -mmt=1 on blocks (0.6), solid (1.0) and ppmd (1.2),
# against 7zz on small (1.0), and setupx's peak memory against (threads + 1) x (dictionary +
# 1 MiB) + 60 MiB (a PPMd model counts as its dictionary); on blocks also against 7zz on all
# cores (0.8, in no more peak memory than 7zz's). Then, on blocks, setupx on 2, 4, 8... threads
# up to the cores (none slower than the best of the smaller counts by more than 10 %), and the
# writer's share: the corpus written from memory with its CRC on one thread
# (bench/archive/write_limit), the floor of any extraction. Missed goals are reported, not
# failed: timings on a shared machine are noisy. A wrong output fails.
#
#   bench/run.sh                   after a host build of setupx and pack
#   BENCH_MB=100 bench/run.sh      corpus size in MB (default 300)
#   BENCH_RUNS=5                   runs per measure (default 3)
#   BENCH_SMALL_FILES=5000         files of the small archive (default 20000)
#   BENCH_WORK=DIR                 corpus and archives, kept between runs (default build/bench-archive)
#   SETUPX=PATH PACK=PATH          other builds of the tools
#   WRITE_LIMIT=PATH               the writer's share (default build/host/bench/archive/write_limit)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_WORK:-$top/build/bench-archive}
size_mb=${BENCH_MB:-300}
runs=${BENCH_RUNS:-3}
small_files=${BENCH_SMALL_FILES:-20000}
setupx=${SETUPX:-$top/build/host/tools/setupx/setupx}
pack=${PACK:-$top/build/host/tools/pack/pack}
write_limit=${WRITE_LIMIT:-$top/build/host/bench/archive/write_limit}
password=bench-password  # test data only

for tool in 7zz /usr/bin/time python3 bc; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
for tool in "$setupx" "$pack"; do
  [ -x "$tool" ] || { echo "bench: $tool not built (cmake --build build/host --target setupx pack)" >&2; exit 1; }
done
# setupx's thread count: -mmt=N. A setupx without it decodes on one thread only.
mmt_one=(-mmt=1)
# (The usage text is read whole: the tool exits non-zero after printing it.)
setupx_usage=$("$setupx" 2>&1 || true)
if ! grep -q -- '-mmt' <<<"$setupx_usage"; then
  echo "bench: this setupx has no -mmt switch; both setupx rows run its one decoding thread" >&2
  mmt_one=()
fi
cores=$(nproc)
threads=$cores  # setupx's default thread count (its windows fit on every archive here)

mkdir -p "$work"
corpus=$work/corpus-$size_mb
small=$work/small-$small_files
if [ ! -d "$corpus" ]; then
  echo "== generating a $size_mb MB corpus"
  python3 "$top/bench/archive/make_corpus.py" "$corpus.tmp" "$size_mb"
  mv "$corpus.tmp" "$corpus"
fi
if [ ! -d "$small" ]; then
  echo "== generating $small_files small files"
  python3 "$top/bench/archive/make_corpus.py" --small-files "$small_files" "$small.tmp"
  mv "$small.tmp" "$small"
fi
# make ARCHIVE COMMAND...: runs the command (which writes ARCHIVE.tmp) unless ARCHIVE exists.
make_archive() {
  local archive=$1; shift
  [ -f "$archive" ] && return
  echo "== writing $(basename "$archive")"
  rm -f "$archive.tmp"
  "$@"
  mv "$archive.tmp" "$archive"
}
make_archive "$work/blocks-$size_mb.7z" "$pack" payload "$corpus" -o "$work/blocks-$size_mb.7z.tmp"
make_archive "$work/solid-$size_mb.7z" "$pack" payload "$corpus" --one-block \
  -o "$work/solid-$size_mb.7z.tmp"
make_archive "$work/small-$small_files.7z" 7zz a -t7z -bd -bso0 -bsp0 -p"$password" -mhe=on \
  "$work/small-$small_files.7z.tmp" "$small/*"
make_archive "$work/ppmd-$size_mb.7z" 7zz a -t7z -bd -bso0 -bsp0 -m0=PPMd \
  "$work/ppmd-$size_mb.7z.tmp" "$corpus/*"

# The largest dictionary of an archive's methods in MiB ("LZMA2:24" is 2^24 bytes, "LZMA2:3m"
# 3 MiB).
dictionary_mib() {
  7zz l -slt "$@" | awk '
    /^Method = / {
      for (i = 3; i <= NF; ++i) {
        n = split($i, part, ":")
        if (part[1] == "PPMD") {  # PPMD:o6:mem24 (2^24 bytes) or PPMD:mem192m:o32
          for (k = 2; k <= n; ++k) if (part[k] ~ /^mem/) v = substr(part[k], 4)
        } else if (n < 2 || part[1] !~ /^LZMA/) {
          continue
        } else {
          v = part[2]
        }
        if (v ~ /m$/) mib = v + 0
        else if (v ~ /k$/) mib = (v + 0) / 1024
        else if (v ~ /g$/) mib = (v + 0) * 1024
        else mib = 2 ^ v / 1048576
        if (mib > max) max = mib
      }
    }
    END { print max + 0 }'
}

# measure SOURCE COMMAND...: one run into a fresh directory; prints "seconds peak_kib" and fails
# when the output differs from SOURCE.
measure() {
  local source=$1; shift
  rm -rf "$work/out"
  mkdir -p "$work/out"
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
  if ! diff -r "$source" "$work/out" >/dev/null; then
    echo "bench: the output of '$*' differs from $source" >&2
    exit 1
  fi
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = n == 3 ? t[1] * 3600 + t[2] * 60 + t[3] : t[1] * 60 + t[2] }
    /Maximum resident set size/ { rss = $2 }
    END { print wall, rss }' "$work/time.txt"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { echo "scale=4; $1 / $2" | bc -l; }

# bench_archive LABEL ARCHIVE SOURCE GOAL_BASE GOAL [PASSWORD]
bench_archive() {
  local label=$1 archive=$2 source=$3 base=$4 goal=$5 pw=${6:-}
  local setupx_pw=() seven_pw=()
  [ -z "$pw" ] || { setupx_pw=(-p "$pw"); seven_pw=(-p"$pw"); }
  local names=("setupx -mmt=1" "setupx" "7zz -mmt=1" "7zz")
  local -a times peaks
  local run i result secs kib
  for ((run = 0; run < runs; ++run)); do
    for i in 0 1 2 3; do
      case $i in
        0) result=$(measure "$source" "$setupx" x "$archive" -o "$work/out" "${setupx_pw[@]}" \
                      "${mmt_one[@]}") ;;
        1) result=$(measure "$source" "$setupx" x "$archive" -o "$work/out" "${setupx_pw[@]}") ;;
        2) result=$(measure "$source" 7zz x -mmt=1 -y -bd -o"$work/out" "${seven_pw[@]}" "$archive") ;;
        3) result=$(measure "$source" 7zz x -y -bd -o"$work/out" "${seven_pw[@]}" "$archive") ;;
      esac
      read -r secs kib <<<"$result"
      times[i]="${times[i]:-} $secs"
      [ "${peaks[i]:-0}" -ge "$kib" ] || peaks[i]=$kib
    done
  done
  # For the goals after the table.
  seconds_setupx= seconds_7zz= peak_setupx=${peaks[1]} peak_7zz=${peaks[3]}
  local dict
  dict=$(dictionary_mib "${seven_pw[@]}" "$archive")
  printf '\n(%s) %s: %s MB packed, %s, dictionary %s MiB, %d run(s)\n' "$label" \
    "$(basename "$archive")" "$(($(stat -c %s "$archive") >> 20))" \
    "$(7zz l -slt "${seven_pw[@]}" "$archive" |
      awk '/^Blocks = / { b = $3 } /^Attributes = / && $3 !~ /D/ { ++f } END { print f " files, " b " solid blocks" }')" \
    "$dict" "$runs"
  printf '  %-15s %10s %10s %14s\n' tool seconds "peak MiB" "vs 7zz -mmt=1"
  local -a median_of
  for i in 0 1 2 3; do
    median_of[i]=$(tr ' ' '\n' <<<"${times[$i]}" | grep . | median)
  done
  seconds_setupx=${median_of[1]} seconds_7zz=${median_of[3]}
  for i in 0 1 2 3; do
    printf '  %-15s %10.2f %10.1f %14.2f\n' "${names[$i]}" "${median_of[$i]}" \
      "$(ratio "${peaks[$i]}" 1024)" "$(ratio "${median_of[$i]}" "${median_of[2]}")"
  done
  local base_index=2
  [ "$base" = "7zz" ] && base_index=3
  local r
  r=$(ratio "${median_of[1]}" "${median_of[$base_index]}")
  printf '  goal: setupx / %s = %.2f (at most %s): %s\n' "${names[$base_index]}" "$r" "$goal" \
    "$([ "$(echo "$r <= $goal" | bc -l)" = 1 ] && echo met || echo MISSED)"
  local limit peak
  limit=$(echo "($threads + 1) * ($dict + 1) + 60" | bc -l)
  peak=$(ratio "${peaks[1]}" 1024)
  printf '  goal: setupx peak %.1f MiB, at most %.0f MiB ((%d threads + 1) x (%s + 1) MiB + 60): %s\n' \
    "$peak" "$limit" "$threads" "$dict" \
    "$([ "$(echo "$peak <= $limit" | bc -l)" = 1 ] && echo met || echo MISSED)"
}

# verdict CONDITION: met or MISSED, for bc's CONDITION.
verdict() { [ "$(echo "$1" | bc -l)" = 1 ] && echo met || echo MISSED; }

# Goals of the blocks archive against 7zz on all cores, after its bench_archive.
blocks_against_7zz() {
  local r
  r=$(ratio "$seconds_setupx" "$seconds_7zz")
  printf '  goal: setupx / 7zz = %.2f (at most 0.8): %s\n' "$r" "$(verdict "$r <= 0.8")"
  printf '  goal: setupx peak %.1f MiB, at most 7zz'"'"'s %.1f MiB: %s\n' \
    "$(ratio "$peak_setupx" 1024)" "$(ratio "$peak_7zz" 1024)" \
    "$(verdict "$peak_setupx <= $peak_7zz")"
}

# sweep_threads ARCHIVE SOURCE: setupx on 2, 4, 8... threads and on all cores, in turn for
# BENCH_RUNS rounds; each count's median against the best median of the counts up to it.
sweep_threads() {
  local archive=$1 source=$2 counts=() n run i result secs kib
  for ((n = 2; n < cores; n *= 2)); do counts+=("$n"); done
  counts+=("$cores")
  local -a times peaks
  for ((run = 0; run < runs; ++run)); do
    for i in "${!counts[@]}"; do
      result=$(measure "$source" "$setupx" x "$archive" -o "$work/out" "-mmt=${counts[$i]}")
      read -r secs kib <<<"$result"
      times[i]="${times[i]:-} $secs"
      [ "${peaks[i]:-0}" -ge "$kib" ] || peaks[i]=$kib
    done
  done
  printf '\n  %-15s %10s %10s %14s\n' "setupx -mmt=N" seconds "peak MiB" "vs best so far"
  local best="" median worst=1
  for i in "${!counts[@]}"; do
    median=$(tr ' ' '\n' <<<"${times[$i]}" | grep . | median)
    if [ -z "$best" ] || [ "$(echo "$median < $best" | bc -l)" = 1 ]; then best=$median; fi
    r=$(ratio "$median" "$best")
    [ "$(echo "$r > $worst" | bc -l)" = 1 ] && worst=$r
    printf '  %-15s %10.2f %10.1f %14.2f\n' "-mmt=${counts[$i]}" "$median" \
      "$(ratio "${peaks[$i]}" 1024)" "$r"
  done
  printf '  goal: no count more than 10 %% slower than the best of the counts up to it (worst %.2f): %s\n' \
    "$worst" "$(verdict "$worst <= 1.1")"
}

# writer_share SOURCE: the corpus written from memory with its CRC on one thread, against
# setupx's default.
writer_share() {
  if [ ! -x "$write_limit" ]; then
    echo "  (writer's share: $write_limit not built: cmake --build build/host --target write_limit)"
    return
  fi
  local line best
  line=$("$write_limit" "$1" "$work/out" "$((runs < 3 ? 3 : runs))")
  best=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "best") print $(i + 1) }' <<<"$line")
  printf '\n  writer'"'"'s share (write_limit): %s\n' "$line"
  printf '  setupx (default) / writer'"'"'s share = %.2f\n' "$(ratio "$seconds_setupx" "$best")"
}

echo "machine: $cores cores, setupx default $threads threads; setupx $setupx"
bench_archive a "$work/blocks-$size_mb.7z" "$corpus" 7zz-mmt1 0.6
blocks_against_7zz
sweep_threads "$work/blocks-$size_mb.7z" "$corpus"
writer_share "$corpus"
bench_archive b "$work/solid-$size_mb.7z" "$corpus" 7zz-mmt1 1.0
bench_archive c "$work/small-$small_files.7z" "$small" 7zz 1.0 "$password"
bench_archive d "$work/ppmd-$size_mb.7z" "$corpus" 7zz-mmt1 1.2
rm -rf "$work/out" "$work/time.txt"
