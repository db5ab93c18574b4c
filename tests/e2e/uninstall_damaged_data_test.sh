#!/usr/bin/env bash
# A damaged uninst.dat under Wine. A package is installed once in the background; then for each
# kind of damage the installed uninst.dat is replaced by a damaged copy and `uninst.exe -hp`
# must end with 7 within a time limit, with nothing removed, the uninstall entry kept and the
# temporary folder as it was (also when the image is damaged, so that the copy the launcher
# made cannot be started: its work folder goes again). Without the background switch the
# launcher's message box appears (read back from the window, screenshot), then exit 7. Last,
# the undamaged file uninstalls everything (exit 0): the damage alone made the difference.
# Screenshots go to build/e2e-shots/uninstall_damaged_data/.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require xvfb
kit_require
command -v python3 >/dev/null || wine_fail "python3 not found"
reader=$(wine_program uninstaller_stub)
shots=$JEV_ROOT/build/e2e-shots/uninstall_damaged_data
mkdir -p "$shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-damaged.XXXXXX")
wine_remove_at_exit "$work"
locale=zh_CN.UTF-8
message=$'\xe5\x8d\xb8\xe8\xbd\xbd\xe6\x95\xb0\xe6\x8d\xae\xe4\xb8\xa2\xe5\xa4\xb1\xef\xbc\x8c\xe6\x97\xa0\xe6\xb3\x95\xe5\x90\xaf\xe5\x8a\xa8\xe5\x8d\xb8\xe8\xbd\xbd\xe7\xa8\x8b\xe5\xba\x8f\xef\xbc\x81'
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\受损测试'

kit_payload "$work/payload"
kit_config "$work/config" '木鱼软件名称=受损测试' '软件版本=1.0' '包内的程序名=readme.txt' \
  '安装位置=C:\JevDamaged\App' '同意条款k=真' '是否生成卸载程序=1' '[安装包命令行]hp=-hp'
kit_pack "$work/payload" "$work/config" "$work/setup.exe"

wine_new_prefix damaged
mkdir -p "$(wine_path 'C:\')/pkg"
cp "$work/setup.exe" "$(wine_path 'C:\pkg')/setup.exe"
wine_run -l "$locale" -t 180 'C:\pkg\setup.exe' -hp
[ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "install exit code $WINE_EXIT"; }
app=$(wine_path 'C:\JevDamaged\App')
cp "$app/uninst.dat" "$work/uninst.dat"
files=(readme.txt 程序/主程序.exe 程序/资料/数据.txt 程序/blob.bin uninst.exe uninst.dat)

# damage KIND: writes the damaged copy of uninst.dat over the installed one.
damage() {
  python3 - "$1" "$work/uninst.dat" "$app/uninst.dat" <<'PY'
import sys
kind, source, target = sys.argv[1:]
data = open(source, "rb").read()
first_section = data.index(b"uninst_datA\x01") - 1  # its 0x00
settings = data.index(b"uninst_iniA\x01")
tag = data.rindex(b"jev-2")
if kind == "cut-after-image":
    data = data[:first_section]
elif kind == "cut-inside-section":
    data = data[:settings + 40]
elif kind == "last-byte-changed":
    data = data[:-1] + bytes([data[-1] ^ 0x03])
elif kind == "image-damaged":
    # the PE signature of the image (which starts at the second byte): no program to start
    pe = 1 + int.from_bytes(data[1 + 0x3C:1 + 0x40], "little")
    data = data[:pe] + b"XX" + data[pe + 2:]
elif kind == "installer-tag":
    data = data[:tag] + b"jev-1" + data[tag + 5:]
else:
    sys.exit("unknown damage " + kind)
open(target, "wb").write(data)
PY
}

# run_limited ARGS...: uninst.exe ARGS with a time limit of 60 s, exit code in WINE_EXIT. A run
# that does not end fails the test at once (the uninstaller it started would keep the prefix
# busy; the harness ends the prefix on exit).
run_limited() {
  WINE_EXIT=0
  LANG=$locale LC_ALL=$locale timeout -k 5 60 "$WINE64" 'C:\JevDamaged\App\uninst.exe' "$@" \
    >/dev/null 2>&1 || WINE_EXIT=$?
  [ "$WINE_EXIT" != 124 ] || wine_fail "uninst.exe $* did not end within 60 s"
  "$WINESERVER" -w || true
}

nothing_removed() {
  local f
  for f in "${files[@]}"; do
    [ -f "$app/$f" ] || wine_fail "[$1] removed: $f"
  done
}

temp_before=$(kit_temp_entries)
for kind in cut-after-image cut-inside-section last-byte-changed installer-tag image-damaged; do
  damage "$kind"
  run_limited -hp
  [ "$WINE_EXIT" = 7 ] || wine_fail "[$kind] exit code $WINE_EXIT, expected 7"
  nothing_removed "$kind"
  wine_reg_key_exists "$key" || wine_fail "[$kind] the uninstall entry was removed"
  [ "$(kit_temp_entries)" = "$temp_before" ] || wine_fail "[$kind] the temporary folder changed"
  echo "ok: [$kind] exit 7 in the background, nothing removed"
done

# Without the background switch: the message box, then 7.
damage cut-after-image
_wine_start_xvfb
flag=$(wine_path 'C:\')/shot-taken
rm -f "$flag"
(DISPLAY=$WINE_DISPLAY LANG=$locale LC_ALL=$locale timeout -k 5 60 "$WINE64" "$reader" \
  read-message-box 'C:\shot-taken' >"$work/box.txt" 2>/dev/null || true) &
box_reader=$!
(
  rc=0
  DISPLAY=$WINE_DISPLAY LANG=$locale LC_ALL=$locale timeout -k 5 60 "$WINE64" \
    'C:\JevDamaged\App\uninst.exe' >/dev/null 2>&1 || rc=$?
  echo "$rc" >"$work/box.rc"
) &
launcher=$!
for i in $(seq 1 300); do
  grep -qE '^(found|no message box)' "$work/box.txt" 2>/dev/null && break
  sleep 0.1
done
if grep -q '^found' "$work/box.txt"; then wine_screenshot "$shots/damaged-data.png"; fi
touch "$flag"
wait "$box_reader" "$launcher" || true
[ "$(cat "$work/box.rc")" != 124 ] || wine_fail "[wizard] uninst.exe did not end within 60 s"
"$WINESERVER" -w || true
sed -i 's/\r$//' "$work/box.txt"
grep -qxF "Static=$message" "$work/box.txt" || wine_fail "[wizard] no data-missing message: $(cat "$work/box.txt")"
[ "$(cat "$work/box.rc")" = 7 ] || wine_fail "[wizard] exit code $(cat "$work/box.rc"), expected 7"
nothing_removed wizard
echo "ok: [wizard] the data-missing message, exit 7, nothing removed"

cp "$work/uninst.dat" "$app/uninst.dat"
wine_run -l "$locale" -t 180 'C:\JevDamaged\App\uninst.exe' -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "[undamaged] exit code $WINE_EXIT, expected 0"
for f in "${files[@]}"; do
  [ ! -e "$app/$f" ] || wine_fail "[undamaged] left behind: $f"
done
if wine_reg_key_exists "$key"; then wine_fail "[undamaged] the uninstall entry stays"; fi
echo "ok: [undamaged] everything removed, exit 0 (screenshots: $shots)"
