#!/usr/bin/env bash
# Unattended install and uninstall of packages built from project files, under Wine, as
# deployment tools run them. A project without [switches]: setup.exe -hp installs, the uninstall
# key carries a QuietUninstallString, and uninst.exe -hp removes everything and ends by itself
# (exit 0). A project with only the path switch: the whole argument quoted, as launchers pass it
# ("/D=C:\Apps\静默 安装"), installs into exactly that folder, and the QuietUninstallString's
# command removes it.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-pack-silent.XXXXXX")
wine_remove_at_exit "$work"
started=$(date +%s)

kit_payload "$work/payload"
# project NAME [EXTRA]: a project file for product NAME with an uninstaller, and EXTRA appended.
project() {
  cat >"$work/$1.toml" <<EOF
[package]
payload = "payload"
[product]
name = "$1"
version = "1.0"
[install]
location = 'C:\\JevQuiet\\$1'
[uninstaller]
create = true
$2
EOF
  "$KIT_PACK" build "$work/$1.toml" --image "$KIT_SETUP" --quiet -o "$work/$1.exe" ||
    wine_fail "pack build failed for $1"
}
project 默认开关 ""
project 路径开关 $'[switches]\npath = "/D="'

uninst_key() { echo "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1"; }

# installed_at NAME DIR: the payload is in DIR and the uninstall key names its quiet uninstall.
installed_at() {
  local name=$1 dir=$2 quiet
  for f in readme.txt 程序/主程序.exe 程序/资料/数据.txt uninst.exe uninst.dat; do
    [ -f "$(wine_path "$dir")/$f" ] || wine_fail "[$name] not installed into $dir: $f"
  done
  quiet=$(wine_reg_get "$(uninst_key "$name")" QuietUninstallString) ||
    wine_fail "[$name] the uninstall key has no QuietUninstallString"
  [ "$quiet" = "\"$dir\\uninst.exe\" -hp" ] ||
    wine_fail "[$name] QuietUninstallString is '$quiet', expected '\"$dir\\uninst.exe\" -hp'"
  QUIET=$quiet
}

# removed NAME DIR: nothing of the installation is left.
removed() {
  local name=$1 dir=$2 f
  for f in readme.txt 程序/主程序.exe uninst.exe uninst.dat uninst.ini; do
    [ ! -e "$(wine_path "$dir")/$f" ] || wine_fail "[$name] left behind in $dir: $f"
  done
  if wine_reg_key_exists "$(uninst_key "$name")"; then wine_fail "[$name] the uninstall key stays"; fi
}

wine_new_prefix pack-silent
pkg=$(wine_path 'C:\')/pkg
mkdir -p "$pkg"
cp "$work/默认开关.exe" "$work/路径开关.exe" "$pkg/"

# No [switches]: the installer's defaults serve both halves.
dir='C:\JevQuiet\默认开关'
wine_run -t 180 "$pkg/默认开关.exe" -hp
[ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[默认开关] install exit code $WINE_EXIT"; }
installed_at 默认开关 "$dir"
wine_run -t 120 "$(wine_path "$dir")/uninst.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "[默认开关] uninst.exe -hp: exit code $WINE_EXIT, expected 0 (124: it waited)"
removed 默认开关 "$dir"
echo "ok: without [switches]: setup.exe -hp installs, QuietUninstallString written, uninst.exe -hp removes and ends"

# The path switch inside one quoted argument; Wine quotes an argument with a blank, so the
# program's command line reads -hp "/D=C:\Apps\静默 安装".
dir='C:\Apps\静默 安装'
wine_run -l zh_CN.UTF-8 -t 180 "$pkg/路径开关.exe" -hp "/D=$dir"
[ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[路径开关] install exit code $WINE_EXIT"; }
installed_at 路径开关 "$dir"
[ ! -e "$(wine_path 'C:\JevQuiet')/路径开关" ] || wine_fail "[路径开关] installed into the default location too"
# The quiet uninstall as a deployment tool runs it: the quoted program, then its switch.
program=${QUIET#\"}
program=${program%%\"*}
wine_run -l zh_CN.UTF-8 -t 120 "$(wine_path "$program")" ${QUIET##*\" }
[ "$WINE_EXIT" = 0 ] || wine_fail "[路径开关] QuietUninstallString: exit code $WINE_EXIT, expected 0"
removed 路径开关 "$dir"
echo "ok: \"/D=$dir\" as one quoted argument installs there; the QuietUninstallString removes it"
echo "pack_project_silent_test: $(($(date +%s) - started)) s"
