#!/usr/bin/env bash
# What the uninstaller removes and keeps under Wine, for installations a user meets; each package
# is installed in the background and uninstalled with uninst.exe -hp, waited for:
# - an existing folder holding the user's empty folder: the installed files go, the user's
#   folder and the existing folder stay, exit 0;
# - a drive root (a dosdevices drive D: pointing at a test folder, installed to D:\): the files
#   go, the drive's folder and the user's folder on it stay, exit 0;
# - a renamed install folder: uninstalled where it is now, the entry gone, exit 0;
# - a file held open by another program (tests/e2e/programs/file_holder): exit 8, the file, the
#   entry, uninst.exe and uninst.dat stay; once it is let go, a second uninstall removes the
#   rest and ends with 0;
# - a key of another program named like a flagged value: the value goes, the key stays.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
holder=$(wine_program file_holder)
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-removal.XXXXXX")
wine_remove_at_exit "$work"
started=$(date +%s)
kit_payload "$work/payload"
wine_new_prefix uninstall-removal
drive_c=$(wine_path 'C:\')
uninst_keys='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# package NAME LOCATION [KEY=VALUE...]: $work/NAME.exe installing product NAME to LOCATION.
package() {
  local name=$1 location=$2
  shift 2
  kit_config "$work/config-$name" "木鱼软件名称=$name" '软件版本=1.0' "安装位置=$location" \
    '同意条款k=真' '是否生成卸载程序=1' '[安装包命令行]hp=-hp' "$@"
  kit_pack "$work/payload" "$work/config-$name" "$work/$name.exe"
}

install() {
  mkdir -p "$drive_c/pkg"
  cp "$work/$1.exe" "$drive_c/pkg/$1.exe"
  wine_run -t 180 "$drive_c/pkg/$1.exe" -hp
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[$1] install exit code $WINE_EXIT"; }
  wine_reg_key_exists "$uninst_keys\\$1" || wine_fail "[$1] no uninstall entry after the install"
}

# uninstall NAME DIR EXPECTED: uninst.exe -hp in the Linux folder DIR, waited for.
uninstall() {
  wine_run -t 180 "$2/uninst.exe" -hp
  [ "$WINE_EXIT" = "$3" ] || { cat "$WINE_ERR" >&2; wine_fail "[$1] uninstall exit code $WINE_EXIT, expected $3"; }
}

# gone NAME DIR: the installed files and the entry are gone from DIR.
gone() {
  local f
  for f in readme.txt 程序/主程序.exe 程序/资料/数据.txt 程序/blob.bin uninst.exe uninst.dat; do
    [ ! -e "$2/$f" ] || wine_fail "[$1] left behind: $f"
  done
  [ ! -e "$2/程序" ] || wine_fail "[$1] the installed folder 程序 stays"
  if wine_reg_key_exists "$uninst_keys\\$1"; then wine_fail "[$1] the uninstall entry stays"; fi
}

# An existing folder with the user's empty folder in it.
mkdir -p "$drive_c/JevRm/已有/用户空目录"
package RmExisting 'C:\JevRm\已有'
install RmExisting
uninstall RmExisting "$drive_c/JevRm/已有" 0
gone RmExisting "$drive_c/JevRm/已有"
[ -d "$drive_c/JevRm/已有/用户空目录" ] || wine_fail "[existing] the user's empty folder was removed"
echo "ok: [existing folder] installed files removed, the user's empty folder and the folder kept, exit 0"

# A drive root: D: is a test folder.
mkdir -p "$work/drive-d/用户的"
ln -sfn "$work/drive-d" "$WINEPREFIX/dosdevices/d:"
package RmRoot 'D:\'
install RmRoot
[ -f "$work/drive-d/readme.txt" ] || wine_fail "[root] not installed at D:\\"
uninstall RmRoot "$work/drive-d" 0
gone RmRoot "$work/drive-d"
[ -d "$work/drive-d/用户的" ] || wine_fail "[root] the user's folder on D: was removed"
echo "ok: [drive root] installed files removed, the drive and the user's folder kept, exit 0"

# A renamed install folder.
package RmRenamed 'C:\JevRm\原名'
install RmRenamed
mv "$drive_c/JevRm/原名" "$drive_c/JevRm/新名"
uninstall RmRenamed "$drive_c/JevRm/新名" 0
gone RmRenamed "$drive_c/JevRm/新名"
echo "ok: [renamed folder] uninstalled where it is, exit 0"

# A file held open: what stays is kept removable, and a second run removes it.
package RmHeld 'C:\JevRm\占用'
install RmHeld
held=$drive_c/JevRm/占用
rm -f "$work/release" "$work/held"
# The helper and the first uninstall run side by side, not through wine_run: that waits for
# every process of the prefix.
LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout -k 5 240 "$WINE64" "$holder" 'C:\JevRm\占用\程序\blob.bin' \
  "$(wine_windows_path "$work/release")" "$(wine_windows_path "$work/held")" \
  >"$work/holder-out" 2>&1 &
holder_job=$!
for _ in $(seq 1 150); do
  [ -e "$work/held" ] && break
  sleep 0.2
done
[ -e "$work/held" ] || { touch "$work/release"; wine_fail "[held] the helper did not open the file"; }
code=0
LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout -k 5 180 "$WINE64" "$held/uninst.exe" -hp >/dev/null 2>&1 || code=$?
[ "$code" = 8 ] || wine_fail "[held] uninstall exit code $code, expected 8"
for f in 程序/blob.bin uninst.exe uninst.dat; do
  [ -f "$held/$f" ] || wine_fail "[held] $f was removed although something stayed"
done
[ ! -e "$held/readme.txt" ] || wine_fail "[held] the files not in use were not removed"
wine_reg_key_exists "$uninst_keys\\RmHeld" || wine_fail "[held] the entry went although something stayed"
# Told to let go; under Wine it may not notice the file, so it is ended if it has not gone.
touch "$work/release"
for _ in $(seq 1 50); do
  kill -0 "$holder_job" 2>/dev/null || break
  sleep 0.2
done
kill -TERM "$holder_job" 2>/dev/null || true
wait "$holder_job" || true
"$WINESERVER" -w || true
uninstall RmHeld "$held" 0
gone RmHeld "$held"
echo "ok: [file held open] exit 8 with the rest kept removable; the second run removed it, exit 0"

# A key of another program named like a flagged value.
mkdir -p "$work/config-RmRegistry"
kit_jevreg "$work/config-RmRegistry" <<'PY'
items = [('HKEY_CURRENT_USER\\Software\\JevRm', 'REG_SZ', b'ours', '真', 'Settings', '')]
PY
printf '[%%InstallPath%%]\r\n数据=\r\n' | iconv -f UTF-8 -t GBK >"$work/config-RmRegistry/variable.ini"
package RmRegistry 'C:\JevRm\注册表'
install RmRegistry
got=$(wine_reg_get 'HKCU\Software\JevRm' Settings) || true
[ "$got" = ours ] || wine_fail "[registry] value not written: $got"
wine_run reg add 'HKCU\Software\JevRm\Settings' /v Theirs /d theirs /f
[ "$WINE_EXIT" = 0 ] || wine_fail "[registry] the other program's key could not be written"
uninstall RmRegistry "$drive_c/JevRm/注册表" 0
if wine_reg_get 'HKCU\Software\JevRm' Settings >/dev/null; then
  wine_fail "[registry] the flagged value stays"
fi
[ "$(wine_reg_get 'HKCU\Software\JevRm\Settings' Theirs)" = theirs ] ||
  wine_fail "[registry] the other program's key named like the value was removed"
echo "ok: [registry] the flagged value removed, the key of the same name kept"
echo "uninstall_removal_test: $(($(date +%s) - started)) s"
