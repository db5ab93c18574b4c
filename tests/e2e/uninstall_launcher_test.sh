#!/usr/bin/env bash
# The uninstaller launcher uninst.exe of the win64 build under Wine, once per locale, without the
# rest of the uninstaller: a stand-in (programs/uninstaller_stub) stored as uninst.dat (0x7B +
# its image + the uninstall tag section) beside the launcher in C:\Program Files\App plays the
# uninstaller. Checked: the copy's parameter text and arguments (a switch and an argument with a
# blank passed on as written), the link the launcher hands over and the stand-in's report
# through the real Windows backend, the launcher ending with the reported code (or, without a
# report, the uninstaller's own), uninst.exe deletable once the launcher has gone, uninst.ico
# equal to the program's icon, a numbered work folder of its own, numbered folders of earlier
# runs that no run holds removed (the fixed folder of older launchers left alone); and with
# uninst.dat missing the message box (text, empty title, error icon; read back from the window
# and screenshot), exit code 7 and nothing copied. Before that: the launcher's image holds no
# section marker followed by 0x01.
# Screenshots go to build/e2e-shots/uninstall_launcher/.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
wine_require xvfb

launcher=$JEV_WIN64_BUILD/src/platform/win32/launcher/uninst.exe
[ -f "$launcher" ] || wine_fail "$launcher not built (cmake --build build/win64 --target uninst)"
# The launcher is part of setup.exe's image: a marker followed by 0x01 in it would be read as a
# section of every package (the tag's start marker ends the image).
for image in "$launcher" "$JEV_WIN64_BUILD/src/app/setup.exe"; do
  if LC_ALL=C grep -qaP 'JEV-mark=[^\x00\x01]{1,12}\x01' "$image"; then
    wine_fail "$image holds a section marker followed by 0x01"
  fi
done
stub=$(wine_program uninstaller_stub)
shots=$JEV_ROOT/build/e2e-shots/uninstall_launcher
mkdir -p "$shots"

uninstall_word=$'\xe5\x8d\xb8\xe8\xbd\xbd'  # 卸载 (UTF-8)
message=$'\xe5\x8d\xb8\xe8\xbd\xbd\xe6\x95\xb0\xe6\x8d\xae\xe4\xb8\xa2\xe5\xa4\xb1\xef\xbc\x8c\xe6\x97\xa0\xe6\xb3\x95\xe5\x90\xaf\xe5\x8a\xa8\xe5\x8d\xb8\xe8\xbd\xbd\xe7\xa8\x8b\xe5\xba\x8f\xef\xbc\x81'
app_win='C:\Program Files\App'

# value KEY: the stand-in's record line KEY=...
value() { sed -n "s/^$1=//p" "$app/stub_record.txt" | tr -d '\r'; }

install_fake_app() {
  app=$(wine_path "$app_win")
  mkdir -p "$app"
  cp "$launcher" "$app/uninst.exe"
  # The tag section: 0x00, JEV-mark=配置包A (GBK), 0x01, jev-2, JEV-mark=配置包B, 0x01.
  { printf '\x7b'; cat "$stub"; printf '\x00JEV-mark=\xc5\xe4\xd6\xc3\xb0\xfcA\x01jev-2'
    printf 'JEV-mark=\xc5\xe4\xd6\xc3\xb0\xfcB\x01'; } >"$app/uninst.dat"
  rm -f "$app/stub_record.txt" "$app/seen_uninst.ico"
}

check_reported_run() {
  local locale=$1
  install_fake_app
  # Leftovers of an earlier run: a numbered folder whose lock no run holds. The fixed folder
  # of older launchers (no lock: one of them may be using it) stays as it is.
  local uninstall
  uninstall=$(find "$WINEPREFIX/drive_c/users" -maxdepth 6 -type d -path '*/Temp' | head -1)
  [ -n "$uninstall" ] || wine_fail "no temporary folder in the prefix"
  uninstall=$uninstall/Uninstall
  mkdir -p "$uninstall/jevsetup/old/deeper" "$uninstall/jevsetup.1"
  echo stale >"$uninstall/jevsetup/old/deeper/stale.txt"
  echo stale >"$uninstall/jevsetup/stale.txt"
  echo stale >"$uninstall/jevsetup.1/uninst.lock"
  echo stale >"$uninstall/jevsetup.1/stale.txt"

  wine_run -l "$locale" -t 60 "$app_win\\uninst.exe" /hp "two words" report=5 exit=9
  [ "$WINE_EXIT" = 5 ] || wine_fail "$locale: launcher ended with $WINE_EXIT, not the reported 5"
  [ -f "$app/stub_record.txt" ] || wine_fail "$locale: the uninstaller copy did not run"
  local w
  w=$(value arg2)
  [ "$(value arg1)" = "$app_win" ] || wine_fail "$locale: argument 1 is '$(value arg1)'"
  [[ "$w" =~ ^'C:\'.*'\Temp\Uninstall\jevsetup.'[0-9]+$ ]] || wine_fail "$locale: argument 2 is '$w'"
  [ "$(value arg3)" = "$uninstall_word" ] || wine_fail "$locale: argument 3 is '$(value arg3)'"
  [ "$(value arg4)" = /hp ] || wine_fail "$locale: argument 4 is '$(value arg4)'"
  [ "$(value arg5)" = "two words" ] || wine_fail "$locale: argument 5 is '$(value arg5)'"
  [ "$(value argc)" = 7 ] || wine_fail "$locale: $(value argc) arguments"
  local expected="\"$app_win\" \"$w\" $uninstall_word /hp \"two words\" report=5 exit=9 "
  [ "$(value parameters)" = "$expected" ] ||
    wine_fail "$locale: parameter text [$(value parameters)], expected [$expected]"
  [[ "$(value link_variable)" =~ ^[0-9]+,[0-9]+,[0-9]+$ ]] ||
    wine_fail "$locale: link variable '$(value link_variable)'"
  [ "$(value linked)" = 1 ] || wine_fail "$locale: the backend did not take the link over"
  [ "$(value variable_after)" = "(none)" ] || wine_fail "$locale: the link variable stayed set"
  [ "$(value reported)" = 1 ] || wine_fail "$locale: the report failed"
  [ "$(value launcher_gone)" = 1 ] || wine_fail "$locale: the launcher did not end"
  [ "$(value launcher_deleted)" = 1 ] || wine_fail "$locale: uninst.exe not deletable after the launcher"
  [ ! -e "$app/uninst.exe" ] || wine_fail "$locale: uninst.exe still there"
  [[ "$(value cwd)" == *'\Temp' || "$(value cwd)" == *'\Temp\' ]] ||
    wine_fail "$locale: current folder '$(value cwd)' is not the temporary folder"
  cmp -s "$app/seen_uninst.ico" "$JEV_ROOT/src/app/setup.ico" ||
    wine_fail "$locale: uninst.ico is not the program's icon (starts $(od -An -tx1 -N6 "$app/seen_uninst.ico" 2>&1))"
  [ ! -e "$uninstall/jevsetup.1/stale.txt" ] ||
    wine_fail "$locale: leftovers of an earlier run stayed: $(ls -AR "$uninstall")"
  [ -f "$uninstall/jevsetup/old/deeper/stale.txt" ] && [ -f "$uninstall/jevsetup/stale.txt" ] ||
    wine_fail "$locale: the fixed folder of older launchers was touched"
  rm -rf "$uninstall/jevsetup"
  local work
  work=$(wine_path "$w")
  # The running copy cannot delete its own file (Wine refuses as Windows does): it and W go when
  # the system next starts, which `wineboot -r` plays here.
  [ "$(value own_removal)" = 1 ] && [ "$(value dir_removal)" = 1 ] ||
    wine_fail "$locale: own file or W neither removed nor marked for the restart"
  echo "$locale: own running file gone at once: $(value own_gone_now)"
  HOME=$HOME LANG=C.UTF-8 LC_ALL=C.UTF-8 "$WINE64" wineboot -r >/dev/null 2>&1 || true
  "$WINESERVER" -w || true
  [ ! -e "$work" ] || wine_fail "$locale: W still there after the restart: $(ls -A "$work")"
}

check_unreported_run() {
  local locale=$1
  install_fake_app
  wine_run -l "$locale" -t 60 "$app_win\\uninst.exe" exit=4
  [ "$WINE_EXIT" = 4 ] || wine_fail "$locale: launcher ended with $WINE_EXIT, not the uninstaller's 4"
  [ "$(value linked)" = 1 ] || wine_fail "$locale: no link in the unreported run"
  [ -z "$(value reported)" ] || wine_fail "$locale: reported without being asked"
}

check_missing_data() {
  local locale=$1 wine_locale=$1
  install_fake_app
  rm -f "$app/uninst.dat"
  local work
  work=$(find "$WINEPREFIX/drive_c/users" -maxdepth 6 -type d -path '*/Temp' | head -1)
  rm -rf "$work/Uninstall"
  [ "$wine_locale" = C ] && wine_locale=C.UTF-8
  _wine_start_xvfb
  local flag box rc_file
  flag=$(wine_path 'C:\')/shot-taken
  box=$_wine_work/box-$locale.txt
  rc_file=$_wine_work/launcher-$locale.rc
  rm -f "$flag"
  (LANG=$wine_locale LC_ALL=$wine_locale DISPLAY=$WINE_DISPLAY timeout -k 5 60 "$WINE64" "$stub" \
    read-message-box 'C:\shot-taken' >"$box" 2>/dev/null || true) &
  local reader=$!
  (
    rc=0
    LANG=$wine_locale LC_ALL=$wine_locale DISPLAY=$WINE_DISPLAY timeout -k 5 60 "$WINE64" \
      "$app_win\\uninst.exe" /hp >/dev/null 2>&1 || rc=$?
    echo "$rc" >"$rc_file"
  ) &
  local runner=$! i
  for i in $(seq 1 300); do
    grep -q '^found' "$box" 2>/dev/null && break
    grep -q '^no message box' "$box" 2>/dev/null && break
    sleep 0.1
  done
  if grep -q '^found' "$box"; then wine_screenshot "$shots/missing-data-$locale.png"; fi
  touch "$flag"
  wait "$reader" "$runner" || true
  "$WINESERVER" -w || true
  sed -i 's/\r$//' "$box"
  grep -q '^found' "$box" || wine_fail "$locale: no message box: $(cat "$box")"
  grep -qx "title=" "$box" || wine_fail "$locale: the title is not empty: $(grep '^title=' "$box")"
  grep -qxF "Static=$message" "$box" || wine_fail "$locale: message text: $(cat "$box")"
  grep -qx "icon=1" "$box" || wine_fail "$locale: no icon in the message box: $(cat "$box")"
  [ "$(cat "$rc_file")" = 7 ] || wine_fail "$locale: launcher ended with $(cat "$rc_file"), not 7"
  [ ! -e "$work/Uninstall" ] || wine_fail "$locale: the launcher made its work folder"
  [ ! -e "$app/stub_record.txt" ] || wine_fail "$locale: an uninstaller ran"
}

for locale in C zh_CN.UTF-8; do
  wine_new_prefix "launcher-$locale"
  check_reported_run "$locale"
  check_unreported_run "$locale"
  check_missing_data "$locale"
  echo "ok: $locale"
done
echo "screenshots: $shots"
