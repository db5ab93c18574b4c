#!/usr/bin/env bash
# Volumes cut by pack, under Wine. A project with payload.volume_size gives a package whose
# payload lies in 卷测试.001, .002, ... beside it (an empty payload section inside); copied into
# one folder with its volumes it installs silently, and so does one whose volume_files are not
# a numbered series (the installer joins them first). With a volume missing, or cut short, the
# install ends with exit code 4 and installs nothing.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"

wine_require
command -v 7zz >/dev/null || wine_fail "7zz is missing (apt-get install 7zip)"
host=${JEV_HOST_BUILD:-$JEV_ROOT/build/host}
pack=$host/tools/pack/pack
setupx=$host/tools/setupx/setupx
setup_exe=$JEV_WIN64_BUILD/src/app/setup.exe
for tool in "$pack" "$setupx" "$setup_exe"; do
  [ -f "$tool" ] || wine_fail "missing: $tool (build the host and win64 presets)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/jev-packvol.XXXXXX")
wine_remove_at_exit "$work"
wine_new_prefix pack_volumes

# 250,000 bytes that do not compress: three volumes of 100 KiB.
mkdir -p "$work/project/payload/数据"
head -c 250000 /dev/urandom >"$work/project/payload/数据/noise.bin"
printf 'application\r\n' >"$work/project/payload/app.txt"
write_project() {  # FILE LOCATION [EXTRA PAYLOAD LINE]
  cat >"$1" <<TOML
[package]
payload = "payload"
key = "0a0b0c"
[product]
name = "卷测试"
version = "1.0"
[install]
location = '$2'
mode = "background"
[payload]
volume_size = "100K"
${3:-}
TOML
}
write_project "$work/project/series.toml" 'C:\卷测试'
write_project "$work/project/list.toml" 'C:\卷列表' \
  'volume_files = ["part one.bin", "part two.bin", "part three.bin"]'

mkdir -p "$work/series" "$work/list"
"$pack" build "$work/project/series.toml" --image "$setup_exe" -o "$work/series/setup.exe" \
  >"$work/series.txt" || { cat "$work/series.txt" >&2; wine_fail "pack build (series) failed"; }
grep -q '^  volumes      3 beside the package' "$work/series.txt" ||
  { cat "$work/series.txt" >&2; wine_fail "the summary does not list three volumes"; }
for n in 1 2 3; do
  grep -q "^    卷测试.00$n  " "$work/series.txt" || wine_fail "卷测试.00$n not in the summary"
  [ -f "$work/series/卷测试.00$n" ] || wine_fail "卷测试.00$n was not written"
done
[ "$(stat -c %s "$work/series/卷测试.001")" = 102400 ] || wine_fail "the first volume is not 100 KiB"
[ "$(stat -c %s "$work/series/setup.exe")" -lt $(($(stat -c %s "$setup_exe") + 100000)) ] ||
  wine_fail "the package still carries the payload"
"$setupx" info "$work/series/setup.exe" >"$work/info.txt" ||
  { cat "$work/info.txt" >&2; wine_fail "setupx info failed"; }
grep -q '^volumes                3 beside the package' "$work/info.txt" &&
  grep -q '^  卷测试.002  102400 bytes' "$work/info.txt" &&
  grep -q '^payload                2 files, 250013 bytes' "$work/info.txt" ||
  { cat "$work/info.txt" >&2; wine_fail "setupx info does not show the volumes and the payload"; }

"$pack" build "$work/project/list.toml" --image "$setup_exe" -o "$work/list/setup.exe" \
  >"$work/list.txt" || { cat "$work/list.txt" >&2; wine_fail "pack build (list) failed"; }
[ -f "$work/list/part three.bin" ] || wine_fail "the named volumes were not written"

pkg=$(wine_path 'C:\')/pkg
# Installs the package in $1 from C:\pkg; expects exit code $2.
install_from() {
  rm -rf "$pkg" && mkdir -p "$pkg" && cp "$1"/* "$pkg/"
  wine_run -l zh_CN.UTF-8 -t 180 "$pkg/setup.exe" -hp
  [ "$WINE_EXIT" = "$2" ] ||
    { cat "$WINE_ERR" >&2; wine_fail "$3: exit code $WINE_EXIT, expected $2"; }
}

# A missing volume, then one cut short: refused, nothing installed.
mv "$work/series/卷测试.002" "$work/vol2"
install_from "$work/series" 4 "volume 2 missing"
head -c 90000 "$work/vol2" >"$work/series/卷测试.002"
install_from "$work/series" 4 "volume 2 cut short"
[ ! -e "$(wine_path 'C:\卷测试')/app.txt" ] || wine_fail "a refused install wrote files"
mv "$work/vol2" "$work/series/卷测试.002"

install_from "$work/series" 0 "install from the numbered volumes"
diff -r "$work/project/payload" "$(wine_path 'C:\卷测试')" >&2 ||
  wine_fail "the files installed from the numbered volumes differ from the payload"
install_from "$work/list" 0 "install from the named volumes"
diff -r "$work/project/payload" "$(wine_path 'C:\卷列表')" >&2 ||
  wine_fail "the files installed from the named volumes differ from the payload"
echo "ok: pack-cut volumes (numbered and named) install; a missing or short volume gives 4"
