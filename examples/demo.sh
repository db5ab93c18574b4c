#!/usr/bin/env bash
# The demo: builds the package that examples/demo/project.toml describes (a small application
# with Chinese file names, a licence text, a skin, shortcuts, registry items and finish options)
# with `pack build`, installs it silently (-hp) under Wine into a fresh prefix, and prints what
# was installed where: the files, the shortcuts and the registry values.
# Run through `./run demo` (which builds first), or directly after a build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export JEV_ROOT=$top
source "$top/tests/e2e/lib/wine.sh"
source "$top/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
demo=$top/examples/demo
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-demo.XXXXXX")
wine_remove_at_exit "$work"
# Everything the package holds is described by examples/demo/project.toml.
"$KIT_PACK" build "$demo/project.toml" --image "$KIT_SETUP" --key 4a4556 -o "$work/setup.exe" ||
  wine_fail "pack build of $demo/project.toml failed"
echo "package: $(stat -c %s "$work/setup.exe") bytes (installer image + tag + payload + configuration)"

wine_new_prefix demo
mkdir -p "$(wine_path 'C:\')/demo"
cp "$work/setup.exe" "$(wine_path 'C:\')/demo/setup.exe"
echo "installing silently under Wine: C:\\demo\\setup.exe -hp"
wine_run -l zh_CN.UTF-8 -t 180 "$(wine_path 'C:\')/demo/setup.exe" -hp
echo "exit code: $WINE_EXIT (0 = installed)"
[ "$WINE_EXIT" = 0 ] || wine_fail "the demo install failed"

target='C:\Program Files\演示程序'
root=$(wine_path "$target")
echo "installed into $target:"
(cd "$root" && find . -type f | sort | while read -r f; do
  printf '  %-40s %8d bytes\n' "$target${f#.}" "$(stat -c %s "$f")"
done) | sed 's|/|\\|g'
diff -r -x uninst.exe -x uninst.dat "$demo/payload" "$root" >/dev/null &&
  echo "every file is byte-identical to examples/demo/payload (besides uninst.exe and uninst.dat)"

# The shortcuts, read back through the shell-link interface.
users=$(wine_path 'C:\users')
mapfile -t links < <(find "$users" -name '*.lnk' ! -path '*/Public/*' | sort)
echo "shortcuts (${#links[@]}):"
if [ "${#links[@]}" -gt 0 ]; then
  reader=$(wine_program link_reader)
  windows_links=()
  for link in "${links[@]}"; do windows_links+=("$(wine_windows_path "$link")"); done
  wine_run -l zh_CN.UTF-8 "$reader" "${windows_links[@]}"
  i=0
  while IFS= read -r line; do
    line=${line%$'\r'}
    case $line in
      path=*) echo "  ${links[i]#"$users"/}" | sed 's|/|\\|g'; i=$((i + 1)) ;;
      '' | show=*) ;;
      *) echo "      $line" ;;
    esac
  done <"$WINE_OUT"
fi

# The entry in the list of installed programs and the demo's own registry items.
uninst='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\演示程序'
echo "registry: $uninst"
for name in DisplayName DisplayVersion DisplayIcon Publisher InstallLocation UninstallString \
  QuietUninstallString InstallDate EstimatedSize NoModify NoRepair; do
  printf '  %-22s %s\n' "$name" "$(wine_reg_get "$uninst" "$name" || echo '(missing)')"
done
items='HKCU\Software\示例软件工作室\演示程序'
echo "registry: $items"
for name in '' 安装目录 启动次数 标记; do
  printf '  %-22s %s\n' "${name:-(default)}" "$(wine_reg_get "$items" "$name" || echo '(missing)')"
done

# The uninstall, silent and waited for: uninst.exe ends with the uninstaller's exit code.
echo "uninstalling silently under Wine: \"$target\\uninst.exe\" -hp"
temp_before=$(kit_temp_entries)
wine_run -l zh_CN.UTF-8 -t 180 "$root/uninst.exe" -hp
echo "exit code: $WINE_EXIT (0 = everything removed)"
[ "$WINE_EXIT" = 0 ] || wine_fail "the demo uninstall failed"
if [ -e "$root" ]; then
  echo "left in $target:"
  (cd "$root" && find . | sort | sed 's|^\.|  |')
else
  echo "$target is gone"
fi
mapfile -t links < <(find "$users" -name '*.lnk' ! -path '*/Public/*' | sort)
echo "shortcuts left: ${#links[@]}"
if wine_reg_key_exists "$uninst"; then echo "registry: $uninst is still there"; else echo "registry: $uninst is gone"; fi
left=0
for name in '' 安装目录 启动次数 标记; do
  wine_reg_get "$items" "$name" >/dev/null && left=$((left + 1))
done
echo "registry: $left of the demo's 4 flagged values left in $items"
if [ "$temp_before" = "$(kit_temp_entries)" ]; then
  echo "the temporary folder is as it was before the uninstall"
else
  echo "the temporary folder changed: $(diff <(echo "$temp_before") <(kit_temp_entries) | sed -n 's/^> //p' | tr '\n' ' ')"
fi
