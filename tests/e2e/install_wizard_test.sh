#!/usr/bin/env bash
# The wizard under Wine on an Xvfb screen, driven by real mouse clicks (xdotool), once per
# locale: the install button does nothing while the licence box is unticked; ticking it, going
# to the custom page and pressing its install button installs the payload and shows the finish
# page; the finish button ends the program with exit code 0. Then a direct install (-jp)
# installs at once and shows the finish page. Screenshots of each page go to
# build/e2e-shots/install_wizard/.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require xvfb
kit_require
command -v xdotool >/dev/null || wine_fail "xdotool missing (install xdotool)"
shots=$JEV_ROOT/build/e2e-shots/install_wizard
mkdir -p "$shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-install-wizard.XXXXXX")
wine_remove_at_exit "$work"

kit_payload "$work/payload"
kit_config "$work/config" '木鱼软件名称=向导测试' '软件版本=2.0' '安装位置=C:\JevWizard' \
  '安装后是否显示完成界面=真' '同意条款k=假' '[界面_可视]选择组件可视=真' \
  '[完成后选项_列表]次数=1' '[完成后选项_列表]标题1=查看说明' '[完成后选项_列表]可视1=真' \
  '[完成后选项_列表]选中1=假' '[完成后选项_列表]程序1=**%InstallPath%\readme.txt**'
licence=$(printf '许可协议：仅供测试。' | iconv -f UTF-8 -t GBK)
key=$(printf '自述文本_开始' | iconv -f UTF-8 -t GBK)
printf '%s\x01%s%send' "$key" "$licence" "$key" >>"$work/config/data.ini"
kit_pack "$work/payload" "$work/config" "$work/setup.exe"
# The direct install needs the licence agreed by default: an unticked box refuses it silently.
cp -r "$work/config" "$work/config-direct"
sed -i "s/$(printf '同意条款k=假' | iconv -f UTF-8 -t GBK)/$(printf '同意条款k=真' | iconv -f UTF-8 -t GBK)/" \
  "$work/config-direct/data.ini"
kit_pack "$work/payload" "$work/config-direct" "$work/direct.exe"

# Window at (50, 50); controls of the page container are placed from its design origin
# (-5, 282).
click() {
  DISPLAY=$WINE_DISPLAY xdotool mousemove "$1" "$2" click 1
  sleep 1.5
}
page_x() { echo $((50 - 5 + $1)); }
page_y() { echo $((50 + 282 + $1)); }

start_setup() {  # package, locale, args...
  local package=$1 locale=$2
  shift 2
  rm -f "$work/exit"
  (
    wine_run -x -l "$locale" -t 120 "$(wine_path 'C:\')/pkg/$package" "$@"
    echo "$WINE_EXIT" >"$work/exit"
  ) &
  setup_job=$!
  wine_wait_window '2\.0' || true
}

# Waits for the program's end; its exit code goes to `code`.
wait_setup() {
  wait "$setup_job" || true
  [ -f "$work/exit" ] || wine_fail "no exit code recorded"
  code=$(cat "$work/exit")
}

# Waits until the installed files are complete (at most 30 s).
wait_installed() {
  local i
  for i in $(seq 1 60); do
    diff -r "$work/payload" "$target" >/dev/null 2>&1 && break
    sleep 0.5
  done
  sleep 1
}

for locale in C zh_CN.UTF-8; do
  tag=${locale%%.*}
  wine_new_prefix "wizard-$tag"
  _wine_start_xvfb
  mkdir -p "$(wine_path 'C:\')/pkg"
  cp "$work/setup.exe" "$work/direct.exe" "$(wine_path 'C:\')/pkg/"
  target=$(wine_path 'C:\')/JevWizard

  start_setup setup.exe "$locale"
  wine_screenshot "$shots/$tag-1-start.png"
  click "$(page_x $((191 + 110)))" "$(page_y $((32 + 33)))"  # install, licence unticked
  [ ! -e "$target" ] || wine_fail "[$locale] installed without the licence box ticked"
  click "$(page_x $((25 + 10)))" "$(page_y $((128 + 12)))"   # licence box
  click "$(page_x $((479 + 50)))" "$(page_y $((122 + 15)))"  # custom install
  wine_screenshot "$shots/$tag-2-custom.png"
  click "$(page_x $((439 + 40)))" "$(page_y $((122 + 12)))"  # install on page 2
  wait_installed
  wine_screenshot "$shots/$tag-4-finish.png"
  if ! diff -r "$work/payload" "$target" >&2; then
    [ -f "$work/exit" ] && echo "setup already ended with exit code $(cat "$work/exit")" >&2
    wine_fail "[$locale] wizard install differs from the payload"
  fi
  click "$(page_x $((219 + 86)))" "$(page_y $((90 + 28)))"   # finish
  wait_setup
  [ "$code" = 0 ] || wine_fail "[$locale] wizard ended with exit code $code, expected 0"
  echo "ok: [$locale] wizard install by clicks, finish page, exit 0"

  rm -rf "$target"
  start_setup direct.exe "$locale" -jp
  wait_installed
  wine_screenshot "$shots/$tag-direct-finish.png"
  diff -r "$work/payload" "$target" >&2 || wine_fail "[$locale] direct install differs from the payload"
  click "$(page_x $((219 + 86)))" "$(page_y $((90 + 28)))"
  wait_setup
  [ "$code" = 0 ] || wine_fail "[$locale] direct install ended with exit code $code, expected 0"
  echo "ok: [$locale] direct install showed the finish page, exit 0"
done
echo "screenshots: $shots"
