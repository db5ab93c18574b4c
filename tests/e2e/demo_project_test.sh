#!/usr/bin/env bash
# The demo's project file end to end: examples/demo.sh builds examples/demo/project.toml with
# `pack build`, installs it silently under Wine and reports what it installed; the report must
# show every file, link and registry value the demo has always installed.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"

wine_require
out=$(mktemp -d "${TMPDIR:-/tmp}/jev-demo-test.XXXXXX")
wine_remove_at_exit "$out"
bash "$JEV_ROOT/examples/demo.sh" >"$out/report.txt" 2>&1 || {
  cat "$out/report.txt" >&2
  wine_fail "the demo failed"
}
expect() {
  grep -qF -- "$1" "$out/report.txt" || {
    cat "$out/report.txt" >&2
    wine_fail "the demo's report lacks: $1"
  }
}
expect 'exit code: 0 (0 = installed)'
expect 'every file is byte-identical to examples/demo/payload'
expect 'shortcuts (3):'
expect 'Start Menu\Programs\演示程序\说明.lnk'
expect 'Start Menu\Programs\演示程序\问候程序.lnk'
expect 'Desktop\问候程序.lnk'
expect 'arguments=/demo'
expect 'DisplayName            演示程序 1.0'
expect 'Publisher              示例软件工作室'
expect 'QuietUninstallString   "C:\Program Files\演示程序\uninst.exe" -hp'
expect '(default)              演示程序 1.0'
expect 'C:\Program Files\演示程序'
expect '启动次数           3'
expect 'hex:4a,45,56,00'
expect 'exit code: 0 (0 = everything removed)'
expect 'C:\Program Files\演示程序 is gone'
expect 'shortcuts left: 0'
expect 'Uninstall\演示程序 is gone'
expect "0 of the demo's 4 flagged values left"
expect 'the temporary folder is as it was before the uninstall'
echo "demo project: built and installed as before, and uninstalled without a trace"
