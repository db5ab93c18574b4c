#!/usr/bin/env bash
# The wizard window under Wine and Xvfb, in both locales: the demo program opens the main
# window in its default look; real mouse clicks (xdotool) tick the licence box and press the
# custom-install button, which must reach the form model. Screenshots of page 1, page 2 and the
# unpacking window are kept under the build tree (build/e2e-shots/ui_demo/).
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"

wine_require xvfb
command -v xdotool >/dev/null || wine_fail "xdotool missing (install xdotool)"
exe=$(wine_program ui_demo)
shots=$JEV_ROOT/build/e2e-shots/ui_demo
mkdir -p "$shots"
wine_new_prefix ui_demo
_wine_start_xvfb

# Waits until the screen shows something other than black; fails after `limit` seconds.
wait_for_window() {
  local limit=$1 i mean
  for i in $(seq 1 "$limit"); do
    sleep 1
    mean=$(xwd -root -display "$WINE_DISPLAY" | convert xwd:- -format '%[fx:mean]' info:)
    [ "$mean" != 0 ] && return 0
  done
  wine_fail "no window on the screen after $limit s"
}

click() {
  DISPLAY=$WINE_DISPLAY xdotool mousemove "$1" "$2" click 1
  sleep 1
}

for locale in C zh_CN.UTF-8; do
  tag=${locale%%.*}
  result=$(mktemp)
  (wine_run -x -l "$locale" -t 120 "$exe" 1 25000; echo "$WINE_EXIT" >"$result.exit"
   cp "$WINE_OUT" "$result") &
  runner=$!
  wait_for_window 60
  sleep 2
  wine_screenshot "$shots/page1_$tag.png"
  # The window stands at (50, 50): the licence box at (20, 410) in it, the custom-install
  # button at (474, 404).
  click $((50 + 20 + 8)) $((50 + 410 + 12))
  click $((50 + 474 + 50)) $((50 + 404 + 15))
  wine_screenshot "$shots/page2_$tag.png"
  wait "$runner"
  wine_check '[ "$(cat "$result.exit")" = 0 ]' "[$locale] demo exit code $(cat "$result.exit")"
  wine_check 'grep -q "licence 1 page2 1" "$result"' \
    "[$locale] clicks reached the model: $(tail -1 "$result")"

  (wine_run -x -l "$locale" -t 120 "$exe" 6 15000; echo "$WINE_EXIT" >"$result.exit") &
  runner=$!
  wait_for_window 60
  sleep 1
  wine_screenshot "$shots/unpacking_$tag.png"
  wait "$runner"
  wine_check '[ "$(cat "$result.exit")" = 0 ]' "[$locale] unpacking demo exit code"
  rm -f "$result" "$result.exit"
done
echo "ui_demo: screenshots in $shots"
