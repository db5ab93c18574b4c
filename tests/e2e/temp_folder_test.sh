#!/usr/bin/env bash
# The temporary folder under Wine. A %TEMP% too small for what the installer writes there (the
# configuration, the copied-out payload, the joined volumes) ends a background install with
# exit code 2 (failed), never 4 (damaged package), and leaves nothing in it; the temporary
# folder is a small tmpfs mounted for the test (so it needs root) and given to the installer as
# drive T: through TEMP and TMP. A killed install leaves its unpacked configuration (with the
# payload password in clear) and its payload copy: the next run removes them, while an install
# that runs beside it keeps the files of the other one, which is still alive.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
[ "$(id -u)" = 0 ] ||
  wine_fail "this test mounts a small tmpfs as the temporary folder, which needs root (id -u is $(id -u))"
command -v mount >/dev/null && command -v umount >/dev/null || wine_fail "mount/umount not found"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-temp-folder.XXXXXX")
wine_remove_at_exit "$work"

# ---- packages
kit_payload "$work/payload"
base=('木鱼软件名称=临时' '软件版本=1.0' '安装位置=C:\JevTemp' '同意条款k=真')
# A configuration larger than the small temporary folder (a stored side file of random bytes).
kit_config "$work/config-big" "${base[@]}"
head -c 600000 /dev/urandom >"$work/config-big/padding.bin"
kit_pack "$work/payload" "$work/config-big" "$work/big-config.exe"
# The payload (over 1 MiB) copied out first.
kit_config "$work/config-copy" "${base[@]}" '安装包封装模式=7z-0'
kit_pack "$work/payload" "$work/config-copy" "$work/copy-out.exe"
# The payload as two volumes that are no numbered series, joined before the install.
kit_config "$work/config-join" "${base[@]}" '压缩分卷数=2' '压缩分卷文件名=part-a.bin+part-b.bin'
kit_pack "$work/payload" "$work/config-join" "$work/joined.exe"
"$KIT_PACK" payload "$work/payload" -o "$work/payload.7z" >/dev/null || wine_fail "pack payload failed"
half=$(($(stat -c %s "$work/payload.7z") / 2))
head -c "$half" "$work/payload.7z" >"$work/part-a.bin"
tail -c +"$((half + 1))" "$work/payload.7z" >"$work/part-b.bin"
# A package whose program run before the extraction keeps it busy, with a payload copy.
kit_config "$work/config-busy" "${base[@]}" '安装包封装模式=7z-0' \
  '[解压后运行的参数]欲运行的次数=1' '[解压后运行的参数]是否外部运行1=真' \
  '[解压后运行的参数]参数运行文件名1=cmd /c ping -n 25 127.0.0.1' \
  '[解压后运行的参数]是否隐藏窗口1=真' '[解压后运行的参数]是否等待返回1=真'
kit_pack "$work/payload" "$work/config-busy" "$work/busy.exe"
kit_config "$work/config-quick" '木鱼软件名称=快' '软件版本=1.0' '安装位置=C:\JevQuick' '同意条款k=真'
kit_pack "$work/payload" "$work/config-quick" "$work/quick.exe"

wine_new_prefix temp-folder
pkg=$(wine_path 'C:\')/pkg
mkdir -p "$pkg"
cp "$work"/*.exe "$work/part-a.bin" "$work/part-b.bin" "$pkg/"

# ---- a temporary folder that is too small
# The intact packages install with the usual temporary folder.
for name in big-config copy-out joined; do
  rm -rf "$(wine_path 'C:\')/JevTemp"
  wine_run -t 120 -w 'C:\pkg' "$pkg/$name.exe" -hp
  [ "$WINE_EXIT" = 0 ] || wine_fail "$name with room in %TEMP%: exit code $WINE_EXIT, expected 0"
done
small=$work/small-temp
mkdir -p "$small"
ln -s "$small" "$WINEPREFIX/dosdevices/t:"
mount -t tmpfs -o size=256k,mode=1777 tmpfs "$small" || wine_fail "mounting a tmpfs on $small failed"
declare -A codes left
for name in big-config copy-out joined; do
  rm -rf "$(wine_path 'C:\')/JevTemp"
  wine_run -t 60 -w 'C:\pkg' cmd /c "set TEMP=T:\\&& set TMP=T:\\&& C:\\pkg\\$name.exe -hp"
  codes[$name]=$WINE_EXIT
  left[$name]=$(ls -A "$small")
  rm -rf "${small:?}"/*
done
umount "$small" || wine_fail "unmounting $small failed"
for name in big-config copy-out joined; do
  [ "${codes[$name]}" = 2 ] ||
    wine_fail "$name with a full %TEMP%: exit code ${codes[$name]}, expected 2 (failed, not damaged)"
  [ -z "${left[$name]}" ] || wine_fail "$name with a full %TEMP%: left there: ${left[$name]}"
done
echo "ok: a full %TEMP% (configuration, payload copy, joined volumes): exit code 2, nothing left"

# ---- a killed install and the run after it
temp_dir() {
  find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 4 -type d -name Temp \
    ! -path '*/Public/*' 2>/dev/null | head -1
}
temp=$(temp_dir)
[ -n "$temp" ] || wine_fail "no temporary folder in the prefix"
before=$(kit_temp_entries)
rm -rf "$(wine_path 'C:\')/JevTemp"
(cd "$pkg" && LANG=C.UTF-8 LC_ALL=C.UTF-8 DISPLAY= timeout -k 5 120 "$WINE64" "$pkg/busy.exe" -hp \
  >/dev/null 2>&1) &
busy=$!
copy=
for _ in $(seq 1 300); do
  copy=$(find "$temp" -path '*/jevsetup-*/*.7zjev' 2>/dev/null | head -1)
  [ -n "$copy" ] && [ -n "$(find "$temp" -path '*/jevsetup-*/*/data.ini' 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$copy" ] || wine_fail "the busy install made no payload copy in %TEMP%"
run_folder=$(dirname "$copy")
# Another install meanwhile: it leaves the live run's files alone.
(cd "$pkg" && LANG=C.UTF-8 LC_ALL=C.UTF-8 DISPLAY= timeout -k 5 60 "$WINE64" "$pkg/quick.exe" -hp \
  >/dev/null 2>&1) && quick=0 || quick=$?
[ "$quick" = 0 ] || wine_fail "an install beside the busy one: exit code $quick, expected 0"
[ -f "$copy" ] && [ -n "$(find "$run_folder" -name data.ini)" ] ||
  wine_fail "an install beside the busy one removed its files in %TEMP%"
kill -0 "$busy" 2>/dev/null || wine_fail "the busy install ended before it was killed"
"$WINESERVER" -k || true
wait "$busy" || true
"$WINESERVER" -w || true
[ -d "$run_folder" ] || wine_fail "the killed install left nothing: the test shows nothing"
# The package again: it installs and takes away what the killed run left.
wine_run -t 120 -w 'C:\pkg' "$pkg/busy.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "the run after the killed one: exit code $WINE_EXIT, expected 0"
[ ! -e "$run_folder" ] && [ ! -e "$run_folder.lock" ] ||
  wine_fail "the killed run's configuration or payload copy is still in %TEMP%: $(ls -A "$temp")"
after=$(kit_temp_entries)
[ "$before" = "$after" ] ||
  wine_fail "left in %TEMP%: $(comm -13 <(echo "$before") <(echo "$after"))"
echo "ok: a killed install's configuration and payload copy are removed by the next run," \
  "not by an install running beside it"
