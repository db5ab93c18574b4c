#!/usr/bin/env bash
# Install benchmark under Wine: how long `setup.exe -hp` (the background install) takes beside
# the bare extraction of the same payload through the engine (the Windows test program
# archive_extract, given the package itself, so that it reads the very archive the install
# reads), in one prefix, for packages of about 10 MB, 100 MB and 1 GB. The difference is what
# start-up and checks cost; it should stay the same for every package size.
#
#   bench/install_wine.sh [--runs N] [--sizes "small medium large"] [--keep DIR] [--disk]
#
# Payloads: the extraction corpus of bench/archive/make_corpus.py (text, executables, random
# data) compressed as `pack build` does (7zz defaults), plus for the larger packages random
# data stored without compression (quick to make, and it keeps the package at its size):
#   small  ~10 MB:  16 MB corpus
#   medium ~100 MB: 100 MB corpus + 40 MB stored
#   large  ~1 GB:   100 MB corpus + 940 MB stored
# Each figure is the median (and minimum) wall time of N runs (default 3) of the Windows
# program, the Wine process start included for both, with one persistent wineserver, the
# package in the page cache, each output deleted after its run (the pair goes engine first,
# then install first, in turn) and the disks synced before every run, on a virtual display
# whose desktop stays up; the start-up is the median of the runs' differences. Both programs
# write into folders in /dev/shm (linked into the prefix): on disk a gigabyte's writing varies
# by a second between runs. --disk writes into the prefix instead.
# Needs the host `pack`, the win64 build (setup.exe, archive_extract.exe), 7zz, python3, Wine
# and Xvfb; about 4 GB of free space in TMPDIR and 1 GB in /dev/shm. Everything it makes
# (packages, prefix, output) goes when it ends, unless --keep DIR names a folder for the
# packages (reused by a later run with the same DIR).
set -euo pipefail
JEV_ROOT=${JEV_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

runs=3
sizes="small medium large"
keep=
on_disk=0
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --disk) on_disk=1; shift ;;
    *) sed -n '2,26p' "$0"; exit 2 ;;
  esac
done

wine_require xvfb
kit_require
command -v python3 >/dev/null || wine_fail "python3 not found"
engine=$(wine_program archive_extract)

work=$(mktemp -d "${TMPDIR:-/tmp}/jev-bench-install.XXXXXX")
wine_remove_at_exit "$work"
store=${keep:-$work/packages}
mkdir -p "$store"

# corpus_archive MB: the corpus of MB megabytes compressed with 7zz's defaults (cached).
corpus_archive() {
  local mb=$1 archive=$store/corpus$1.7z
  if [ ! -f "$archive" ]; then
    echo "compressing a $mb MB corpus (this takes a while)" >&2
    rm -rf "$work/corpus$mb"
    python3 "$JEV_ROOT/bench/archive/make_corpus.py" "$work/corpus$mb" "$mb"
    (cd "$work/corpus$mb" && 7zz a -t7z -y -bd -bso0 -bsp0 "$archive.part" . >/dev/null)
    mv "$archive.part" "$archive"
    rm -rf "$work/corpus$mb"
  fi
  echo "$archive"
}

# package NAME CORPUS_MB STORED_MB: the package file (cached in the store).
package() {
  local name=$1 corpus_mb=$2 stored_mb=$3 out=$store/$1.exe
  if [ ! -f "$out" ]; then
    local payload=$work/$name.7z
    cp "$(corpus_archive "$corpus_mb")" "$payload"
    if [ "$stored_mb" -gt 0 ]; then
      mkdir -p "$work/stored-$name/stored"
      head -c "${stored_mb}M" /dev/urandom >"$work/stored-$name/stored/fill.bin"
      (cd "$work/stored-$name" && 7zz a -t7z -mx0 -y -bd -bso0 -bsp0 "$payload" . >/dev/null)
      rm -rf "$work/stored-$name"
    fi
    kit_config "$work/config" '木鱼软件名称=基准程序' '软件版本=1.0' \
      '安装位置=C:\Bench\基准程序' '同意条款k=真'
    kit_pack "$payload" "$work/config" "$out.part" >/dev/null
    mv "$out.part" "$out"
    rm -f "$payload"
  fi
  echo "$out"
}

# timed PROGRAM ARGS...: runs a Windows program and prints its wall time in seconds; fails
# when it exits non-zero.
timed() {
  local start end code=0
  sync  # the previous run's gigabyte is on disk, not written back during this one
  start=$(date +%s%N)
  LANG=C.UTF-8 LC_ALL=C.UTF-8 "$WINE64" "$@" >"$work/out" 2>"$work/err" </dev/null || code=$?
  end=$(date +%s%N)
  [ "$code" = 0 ] || wine_fail "$(basename "$1") $2 exited with $code: $(tail -3 "$work/out" "$work/err")"
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
}

# median and minimum of the numbers on standard input
stats() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f %.3f\n", v[int((NR + 1) / 2)], v[1] }'; }

ram=
if [ "$on_disk" = 0 ]; then
  [ -d /dev/shm ] && [ -w /dev/shm ] || wine_fail "/dev/shm is not writable (use --disk)"
  ram=$(mktemp -d /dev/shm/jev-bench-install.XXXXXX)
  wine_remove_at_exit "$ram"
fi

wine_new_prefix bench-install
"$WINESERVER" -p  # one server for every run: its start-up is not part of any figure
# A display and a desktop that stays up, as on the user's machine: without them every window
# program would wait for Wine's desktop process to start (and fail) on each run, about 0.3 s
# that no Windows machine spends. A notepad keeps the desktop alive between the runs.
_wine_start_xvfb
export DISPLAY=$WINE_DISPLAY
LANG=C.UTF-8 LC_ALL=C.UTF-8 "$WINE64" notepad >/dev/null 2>&1 &
LANG=C.UTF-8 LC_ALL=C.UTF-8 "$WINE64" cmd /c exit >/dev/null 2>&1 || true
sleep 2
pkg_dir=$(wine_path 'C:\')/bench-pkg
mkdir -p "$pkg_dir"

# sums DIR: the digest of every file under DIR, by relative path.
sums() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r md5sum); }
# Run i of one program on the package being measured: timed, its output checked on the last
# run, then deleted, so that only one output is in memory at a time. With the engine's
# gigabyte still there, the second program of a pair spent up to two seconds more in system
# time on this virtual machine (fresh memory for the next gigabyte), not what this measures.
run_engine() {
  engine_times+=("$(timed "$engine" 'C:\bench-pkg\setup.exe' 'C:\bench-engine')")
  files=$(sed -n 's/.*files=\([0-9]*\).*/\1/p' "$work/out")
  ((i < runs - 1)) || sums "$extracted" >"$work/engine.sums"
  find "$extracted" -mindepth 1 -delete
}

run_install() {
  install_times+=("$(timed "$pkg_dir/setup.exe" -hp)")
  [ -n "$(ls -A "$installed")" ] || wine_fail "the $size package installed nothing"
  ((i < runs - 1)) || sums "$installed/基准程序" >"$work/install.sums"
  find "$installed" -mindepth 1 -delete
}

printf '%-7s %10s %10s %10s %12s %12s\n' package "size MB" "files" "engine s" "install s" "start-up s"
for size in $sizes; do
  case $size in
    small) pkg=$(package small 16 0) ;;
    medium) pkg=$(package medium 100 40) ;;
    large) pkg=$(package large 100 940) ;;
    *) wine_fail "unknown size: $size (small, medium or large)" ;;
  esac
  cp "$pkg" "$pkg_dir/setup.exe"
  cat "$pkg_dir/setup.exe" >/dev/null  # in the page cache for both programs
  installed=$(wine_path 'C:\')/Bench
  extracted=$(wine_path 'C:\')/bench-engine
  if [ "$on_disk" = 0 ]; then
    # Both outputs in memory: writing a gigabyte to disk varies by a second from run to run,
    # which would drown the difference this measures.
    mkdir -p "$ram/Bench" "$ram/bench-engine"
    ln -sfn "$ram/Bench" "$installed"
    ln -sfn "$ram/bench-engine" "$extracted"
    installed=$ram/Bench
    extracted=$ram/bench-engine
  fi
  mkdir -p "$installed" "$extracted"
  engine_times=() install_times=() differences=()
  for ((i = 0; i < runs; i++)); do
    # The pair runs in either order in turn.
    if ((i % 2 == 0)); then
      run_engine
      run_install
    else
      run_install
      run_engine
    fi
    differences+=("$(awk -v a="${install_times[i]}" -v b="${engine_times[i]}" \
      'BEGIN { printf "%.3f\n", a - b }')")
  done
  # The install must have written what the engine wrote.
  cmp -s "$work/engine.sums" "$work/install.sums" ||
    wine_fail "the $size install differs from the engine's extraction"
  read -r engine_med engine_min < <(printf '%s\n' "${engine_times[@]}" | stats)
  read -r install_med install_min < <(printf '%s\n' "${install_times[@]}" | stats)
  read -r difference_med _ < <(printf '%s\n' "${differences[@]}" | stats)
  mb=$(awk -v b="$(stat -c %s "$pkg")" 'BEGIN { printf "%.0f", b / 1048576 }')
  printf '%-7s %10s %10s %10s %12s %12s\n' "$size" "$mb" "$files" "$engine_med" "$install_med" \
    "$(awk -v d="$difference_med" 'BEGIN { printf "%+.3f", d }')"
  echo "        (minimum of $runs: engine $engine_min s, install $install_min s;" \
    "each run: engine ${engine_times[*]}, install ${install_times[*]})"
done
