#!/usr/bin/env bash
# pack.exe, the package builder built for Windows, under Wine: it builds a small project (a
# Chinese product name and payload file, a shortcut, a registry item) with the 7z.exe it finds
# in PATH and with one given by --7z, refuses a faulty project without writing anything, and
# the package it built installs silently. There 7z.exe is seven_zip_bridge.exe, which hands the
# work to the Linux 7zz. Then the same with a real Windows 7-Zip, 7-Zip 18.01's 7za.exe (x64,
# fetched by ./run deps into build/deps): a project with a payload password and volumes, built
# twice to the same bytes, installs from the folder holding the package and its volumes.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"

wine_require
command -v 7zz >/dev/null || wine_fail "7zz is missing (apt-get install 7zip)"
pack_exe=$JEV_WIN64_BUILD/tools/pack/pack.exe
setup_exe=$JEV_WIN64_BUILD/src/app/setup.exe
[ -f "$pack_exe" ] || wine_fail "pack.exe of the win64 build missing: $pack_exe"
[ -f "$setup_exe" ] || wine_fail "setup.exe of the win64 build missing: $setup_exe"
bridge=$(wine_program seven_zip_bridge)
setupx=${JEV_HOST_BUILD:-$JEV_ROOT/build/host}/tools/setupx/setupx
[ -x "$setupx" ] || wine_fail "setupx of the host build missing: $setupx"
seven_za=$JEV_ROOT/build/deps/7zip-bin-win/x64/7za.exe
[ -f "$seven_za" ] || wine_fail "7-Zip for Windows missing: $seven_za (./run deps fetches it)"

work=$(mktemp -d "${TMPDIR:-/tmp}/jev-packwin.XXXXXX")
wine_remove_at_exit "$work"
wine_new_prefix pack_windows

# The Linux side of the bridge: Windows paths to Linux paths, 7zz, its exit code to the file
# named first.
cat >"$work/bridge.sh" <<'SH'
#!/bin/bash
to_unix() {
  local p=$1
  case $p in
    [Zz]:\\*) p=${p:2} ;;
    [Cc]:\\*) p=$WINEPREFIX/drive_c/${p:3} ;;
  esac
  printf '%s' "${p//\\//}"
}
result=$(to_unix "$1")
shift
printf '%s\n' "$*" >>"$(dirname "$0")/bridge-args.txt"
args=()
for a in "$@"; do args+=("$(to_unix "$a")"); done
code=0
7zz "${args[@]}" >/dev/null 2>&1 || code=$?
echo "$code" >"$result.tmp" && mv "$result.tmp" "$result"
SH
chmod +x "$work/bridge.sh"
export JEV_BRIDGE_SCRIPT
JEV_BRIDGE_SCRIPT=$(wine_windows_path "$work/bridge.sh")
mkdir -p "$work/path" "$work/tools"
cp "$bridge" "$work/path/7z.exe"
cp "$bridge" "$work/tools/my7z.exe"
export WINEPATH
WINEPATH=$(wine_windows_path "$work/path")

project=$work/project
mkdir -p "$project/payload/程序"
printf 'application\r\n' >"$project/payload/程序/主程序.txt"
printf 'readme\r\n' >"$project/payload/readme.txt"
cp "$setup_exe" "$project/setup.exe"
cat >"$project/project.toml" <<'TOML'
[package]
payload = "payload"
[product]
name = "小工具"
version = "2.0"
main_program = '程序\主程序.txt'
[install]
location = 'C:\小工具'
mode = "background"
[uninstaller]
create = true
[[shortcut]]
name = "主程序"
target = '程序\主程序.txt'
locations = ['%Desktop%']
[[registry]]
key = 'HKEY_CURRENT_USER\Software\小工具'
name = "目录"
value = "%InstallPath%"
TOML
win_project=$(wine_windows_path "$project")

# 7z.exe from PATH.
wine_run -l zh_CN.UTF-8 -t 180 "$pack_exe" build "$win_project\\project.toml" --image \
  "$win_project\\setup.exe" -o "$win_project\\setup-path.exe"
[ "$WINE_EXIT" = 0 ] || { cat "$WINE_OUT" "$WINE_ERR" >&2; wine_fail "pack.exe build failed"; }
grep -q '小工具 2.0' "$WINE_OUT" || { cat "$WINE_OUT" >&2; wine_fail "no summary"; }
grep -q 'compression  LZMA2, 16 MiB blocks' "$WINE_OUT" || wine_fail "no compression in the summary"
grep -q -- '-m0=LZMA2:c=16m' "$work/bridge-args.txt" ||
  { cat "$work/bridge-args.txt" >&2; wine_fail "7z.exe was not given the block size"; }
"$setupx" info "$project/setup-path.exe" >"$work/info.txt" ||
  { cat "$work/info.txt" >&2; wine_fail "setupx info failed on the package pack.exe built"; }
grep -q 'product                小工具 2.0' "$work/info.txt" || wine_fail "product not in the package"
grep -q 'payload                2 files' "$work/info.txt" || wine_fail "payload not in the package"

# 7z.exe given by path, a key, and one solid block.
: >"$work/bridge-args.txt"
wine_run -l C -t 180 "$pack_exe" build "$win_project\\project.toml" --image \
  "$win_project\\setup.exe" --7z "$(wine_windows_path "$work/tools/my7z.exe")" --key 010203 \
  --one-block -o "$win_project\\setup.exe.out"
[ "$WINE_EXIT" = 0 ] || { cat "$WINE_OUT" "$WINE_ERR" >&2; wine_fail "pack.exe build --7z failed"; }
grep -q 'compression  LZMA2, one solid block' "$WINE_OUT" || wine_fail "--one-block not in the summary"
! grep -q -- '-m0=' "$work/bridge-args.txt" ||
  { cat "$work/bridge-args.txt" >&2; wine_fail "--one-block still gave 7z.exe a block size"; }
"$setupx" info "$project/setup.exe.out" >"$work/info2.txt" || wine_fail "second package unreadable"

# A faulty project: reported with its line, nothing written.
printf '[switches]\ncolour = 1\n' >>"$project/project.toml"
wine_run -t 120 "$pack_exe" build "$win_project\\project.toml" --image "$win_project\\setup.exe" \
  -o "$win_project\\bad.exe"
[ "$WINE_EXIT" = 1 ] || wine_fail "a faulty project gave exit code $WINE_EXIT"
grep -q 'project.toml:21: error: unknown field switches.colour' "$WINE_ERR" ||
  { cat "$WINE_ERR" >&2; wine_fail "the faulty field was not reported with its line"; }
[ ! -e "$project/bad.exe" ] || wine_fail "a faulty project left a package"

# The package installs.
mkdir -p "$(wine_path 'C:\')/dist"
cp "$project/setup-path.exe" "$(wine_path 'C:\')/dist/setup.exe"
wine_run -l zh_CN.UTF-8 -t 180 "$(wine_path 'C:\')/dist/setup.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "the package built by pack.exe did not install (exit $WINE_EXIT)"
[ "$(cat "$(wine_path 'C:\小工具\程序\主程序.txt')")" = $'application\r' ] ||
  wine_fail "the payload was not installed"
[ "$(wine_reg_get 'HKCU\Software\小工具' 目录)" = 'C:\小工具' ] ||
  wine_fail "the registry item was not written"

# The real 7-Zip: a payload password (its IVs fixed by pack.exe through the system's AES) and
# volumes; two builds are the same bytes, package and volumes.
real=$work/real
mkdir -p "$real/payload/文档" "$real/one" "$real/two"
head -c 150000 /dev/urandom >"$real/payload/文档/数据.bin"
printf 'real\r\n' >"$real/payload/app.txt"
cat >"$real/project.toml" <<'TOML'
[package]
payload = "payload"
key = "1a2b3c"
[product]
name = "真七"
version = "1.0"
[install]
location = 'C:\真七'
mode = "background"
payload_password = "口令 pw"
[payload]
volume_size = "64K"
TOML
win_real=$(wine_windows_path "$real")
for out in one two; do
  wine_run -l zh_CN.UTF-8 -t 180 "$pack_exe" build "$win_real\\project.toml" --image \
    "$win_project\\setup.exe" --7z "$(wine_windows_path "$seven_za")" -o "$win_real\\$out\\setup.exe"
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_OUT" "$WINE_ERR" >&2; wine_fail "pack.exe with 7za.exe failed"; }
done
grep -q '^  volumes      3 beside the package' "$WINE_OUT" ||
  { cat "$WINE_OUT" >&2; wine_fail "the volumes are not in the summary"; }
grep -q '^  reproducible yes' "$WINE_OUT" || { cat "$WINE_OUT" >&2; wine_fail "not reproducible"; }
for f in setup.exe 真七.001 真七.002 真七.003; do
  cmp "$real/one/$f" "$real/two/$f" || wine_fail "two builds with 7za.exe differ: $f"
done
# A fresh checkout gives every file a new time; SOURCE_DATE_EPOCH clamps them (folders too,
# which pack.exe sets through the system), so two builds after two checkouts are the same.
mkdir -p "$real/three" "$real/four"
for out in three four; do
  touch "$real/payload" "$real/payload/文档" "$real/payload/文档/数据.bin" "$real/payload/app.txt"
  SOURCE_DATE_EPOCH=1700000000 wine_run -l zh_CN.UTF-8 -t 180 "$pack_exe" build \
    "$win_real\\project.toml" --image "$win_project\\setup.exe" \
    --7z "$(wine_windows_path "$seven_za")" -o "$win_real\\$out\\setup.exe"
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_OUT" "$WINE_ERR" >&2; wine_fail "pack.exe with SOURCE_DATE_EPOCH failed"; }
  sleep 1
done
grep -q 'times clamped to SOURCE_DATE_EPOCH=1700000000' "$WINE_OUT" ||
  { cat "$WINE_OUT" >&2; wine_fail "the clamped times are not in the summary"; }
for f in setup.exe 真七.001 真七.002 真七.003; do
  cmp "$real/three/$f" "$real/four/$f" || wine_fail "two builds with SOURCE_DATE_EPOCH differ: $f"
done
"$setupx" info "$real/one/setup.exe" >"$work/info3.txt" ||
  { cat "$work/info3.txt" >&2; wine_fail "setupx info failed on the 7za.exe package"; }
grep -q '^payload                2 files, 150006 bytes' "$work/info3.txt" ||
  { cat "$work/info3.txt" >&2; wine_fail "the encrypted payload in the volumes did not open"; }
rm -rf "$(wine_path 'C:\')/dist2" && cp -r "$real/one" "$(wine_path 'C:\')/dist2"
wine_run -l zh_CN.UTF-8 -t 180 "$(wine_path 'C:\')/dist2/setup.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "the package built with 7za.exe did not install (exit $WINE_EXIT)"
diff -r "$real/payload" "$(wine_path 'C:\真七')" >&2 ||
  wine_fail "the files installed from the 7za.exe package differ from the payload"
echo "pack.exe: built with 7z.exe from PATH and from --7z, refused a faulty project, installed;" \
  "with 7-Zip 18.01's 7za.exe: password and volumes, the same bytes twice (also with" \
  "SOURCE_DATE_EPOCH over fresh times), installed"
