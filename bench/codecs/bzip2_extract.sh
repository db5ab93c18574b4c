#!/usr/bin/env bash
# BZip2 extraction speed: `setupx x -mmt=1` against `7zz x -mmt=1` on the benchmark corpus
# (bench/archive/make_corpus.py: text, Windows executables, incompressible data) compressed by
# 7zz with -m0=BZip2 (900 kB blocks). Both write into a fresh directory each run; farm-bench
# alternates them and reports the pairwise ratio (quote its median). Goal: at most 1.2.
# Both outputs are compared with the corpus first; a difference fails the benchmark.
#
#   bench/codecs/bzip2_extract.sh    after a host build of setupx
#   BENCH_MB=100                     corpus size in MB (default 100)
#   BENCH_RUNS=5                     paired runs (default 5)
#   BENCH_WORK=DIR                   corpus and archive, kept between runs (default build/bench-bzip2)
#   SETUPX=PATH                      another build of setupx
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=${BENCH_WORK:-$top/build/bench-bzip2}
size_mb=${BENCH_MB:-100}
runs=${BENCH_RUNS:-5}
setupx=${SETUPX:-$top/build/host/tools/setupx/setupx}

for tool in 7zz farm-bench /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
[ -x "$setupx" ] || { echo "bench: $setupx not built (cmake --build build/host --target setupx)" >&2; exit 1; }

mkdir -p "$work"
corpus=$work/corpus-$size_mb
archive=$work/bzip2-$size_mb.7z
if [ ! -d "$corpus" ]; then
  echo "== generating a $size_mb MB corpus"
  /usr/bin/python3 "$top/bench/archive/make_corpus.py" "$corpus.tmp" "$size_mb"
  mv "$corpus.tmp" "$corpus"
fi
if [ ! -f "$archive" ]; then
  echo "== writing $(basename "$archive")"
  rm -f "$archive.tmp"
  (cd "$corpus" && 7zz a -t7z -bd -bso0 -bsp0 -m0=BZip2 -mmt=4 "$archive.tmp" .)
  mv "$archive.tmp" "$archive"
fi

out=$work/out
for check in "$setupx x $archive -o $out -mmt=1" "7zz x -mmt=1 -y -bd -bso0 -o$out $archive"; do
  rm -rf "$out"
  $check >/dev/null
  diff -r "$corpus" "$out" >/dev/null || { echo "bench: the output of '$check' differs" >&2; exit 1; }
done
rm -rf "$out"

echo "== $(basename "$archive"): $(stat -c %s "$archive") bytes of $(du -sb "$corpus" | cut -f1)"
farm-bench -n "$runs" --timeout 1800 \
  --vs "sh -c 'rm -rf $out.7zz && exec 7zz x -mmt=1 -y -bd -bso0 -o$out.7zz $archive'" \
  -- sh -c "rm -rf $out.setupx && exec $setupx x $archive -o $out.setupx -mmt=1"
rm -rf "$out.7zz" "$out.setupx"
