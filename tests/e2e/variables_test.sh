#!/usr/bin/env bash
# Variables under Wine: the win64 build expands a variable.ini that names every built-in
# variable into data.ini, and each value is compared with what Wine itself reports (its
# environment, its registry, the program's own place). Runs once per locale.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"

wine_require
wine_new_prefix variables
exe=$(wine_program variables)

# GBK names of the configuration format.
value_key=$'\xCA\xFD\xBE\xDD'                                                # 数据
main_section=$'\xC4\xBE\xD3\xE3\xC8\xED\xBC\xFE\xB0\xB2\xD7\xB0\xC5\xE4\xD6\xC3'  # 木鱼软件安装配置
name_key=$'\xC4\xBE\xD3\xE3\xC8\xED\xBC\xFE\xC3\xFB\xB3\xC6'                 # 木鱼软件名称

builtins=(ProductName ProgramFiles ProgramFiles_x86 TempDir WindowsDir System32 SysWoW64 FONTS
  MenuDir InstallPath Desktop MyDocument UserName RunPath AC QuickLaunch UserProfile AppData
  LastInPath ET)

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\E2EApp'
"$WINE64" reg add "$uninstall_key" /v InstallLocation /d 'D:\Old Place' /reg:64 /f >/dev/null
"$WINE64" reg add "$uninstall_key" /v InstallLocation /d 'D:\Wrong View' /reg:32 /f >/dev/null
"$WINESERVER" -w

# One environment variable as Wine's 64-bit command interpreter sees it.
wine_env() {
  "$WINE64" cmd /c "echo %$1%" 2>/dev/null | tr -d '\r\n'
}
# First letter upper-cased, one trailing backslash removed.
normalised() {
  local p=${1%\\}
  echo "${p:0:1}" | tr a-z A-Z | tr -d '\n'
  echo -n "${p:1}"
}

windir=$(normalised "$(wine_env windir)")
profile=$(wine_env USERPROFILE)
appdata=$(normalised "$(wine_env APPDATA)")
documents=$(wine_reg_query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' \
  Personal) || wine_fail "Wine has no Personal shell folder in the registry"
exe_dir=$(wine_windows_path "$(dirname "$exe")")
declare -A expected=(
  [ProductName]=E2EApp
  [ProgramFiles]=$(wine_env ProgramFiles | sed 's/ (x86)//g')
  [ProgramFiles_x86]=$(wine_env 'ProgramFiles(x86)')
  [TempDir]=$(normalised "$(wine_env TEMP)")
  [WindowsDir]=$windir
  [System32]="$windir\\System32"
  [SysWoW64]="$windir\\SysWoW64"
  [FONTS]="$windir\\Fonts"
  [MenuDir]="$appdata\\Microsoft\\Windows\\Start Menu\\Programs"
  [InstallPath]=%InstallPath%
  [Desktop]=$(normalised "$profile\\Desktop")
  [MyDocument]=$(normalised "$documents")
  [UserName]=$(wine_env USERNAME)
  [RunPath]=${exe_dir%\\}
  [AC]=%AC%
  [QuickLaunch]="$profile\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch"
  [UserProfile]=$profile
  [AppData]=$appdata
  [LastInPath]='D:\Old Place'
  [ET]=%ET%
  [Custom]='configured \value'
)
[ "${expected[ProgramFiles_x86]}" = 'C:\Program Files (x86)' ] ||
  wine_fail "unexpected ProgramFiles(x86) from Wine: ${expected[ProgramFiles_x86]}"

cfg=$(wine_path 'C:\')/cfg
for locale in C zh_CN.UTF-8; do
  rm -rf "$cfg"
  mkdir -p "$cfg"
  {
    for name in "${builtins[@]}"; do printf '[%%%s%%]\r\n%s=ignored\r\n' "$name" "$value_key"; done
    printf '[%%Custom%%]\r\n%s=%s\r\n' "$value_key" 'configured \value'
  } >"$cfg/variable.ini"
  {
    printf '[%s]\r\n%s=E2EApp\r\n[values]\r\n' "$main_section" "$name_key"
    for name in "${builtins[@]}" Custom; do printf '%s=%%%s%%\r\n' "$name" "$name"; done
  } >"$cfg/data.ini"

  wine_run -l "$locale" "$exe" 'C:\cfg'
  [ "$WINE_EXIT" = 0 ] || wine_fail "variables.exe exited with $WINE_EXIT under $locale"

  for name in "${builtins[@]}" Custom; do
    got=$(grep -a "^$name=" "$cfg/data.ini" | head -1 | tr -d '\r')
    got=${got#*=}
    [ "$got" = "${expected[$name]}" ] ||
      wine_fail "$locale: %$name% expanded to '$got', Wine reports '${expected[$name]}'"
  done
  echo "variables under $locale: ${#expected[@]} values as Wine reports them"
done
