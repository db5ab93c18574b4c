#!/usr/bin/env bash
# The 7z engine under Wine never writes through a link planted in the destination: a folder link
# (a Unix symbolic link, which Wine shows as a reparse point) makes the entries below it fail as
# unsafe paths while the other entries extract, and what a link names stays as it was. A link
# chosen as the destination itself is followed.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"

wine_require
command -v 7zz >/dev/null || wine_fail "7zz is missing (apt-get install 7zip)"
wine_new_prefix archive_links
exe=$(wine_program archive_extract)

src=$(mktemp -d "${TMPDIR:-/tmp}/jev-links-src.XXXXXX")
wine_remove_at_exit "$src"
mkdir -p "$src/tree/link/new" "$src/tree/real"
echo x >"$src/tree/link/x.txt"
echo y >"$src/tree/link/new/y.txt"
echo ok >"$src/tree/real/ok.txt"
echo target >"$src/tree/file.txt"
(cd "$src/tree" && 7zz a -mx5 "$src/links.7z" . >/dev/null)
c=$(wine_path 'C:\')
mkdir -p "$c/pkg" "$c/out" "$c/victim"
cp "$src/links.7z" "$c/pkg/"
echo "the victim's" >"$c/victim/kept.txt"
ln -s ../victim "$c/out/link"
# A link to a file: refused where the system shows it as a link, else replaced as a name; what
# it names stays either way.
ln -s ../victim/kept.txt "$c/out/file.txt"
ln -s out "$c/chosen"

wine_run "$exe" 'C:\pkg\links.7z' 'C:\chosen'
wine_check '[ "$WINE_EXIT" = 1 ]' "the link was not refused: $(cat "$WINE_OUT" "$WINE_ERR")"
for entry in link link/x.txt link/new link/new/y.txt; do
  grep -q "^failed: $entry: unsafe path" "$WINE_OUT" ||
    wine_fail "$entry not refused as an unsafe path: $(cat "$WINE_OUT")"
done
[ "$(ls -A "$c/victim")" = kept.txt ] || wine_fail "written through the link: $(ls -A "$c/victim")"
[ "$(cat "$c/victim/kept.txt")" = "the victim's" ] || wine_fail "the linked file was changed"
[ -L "$c/out/link" ] || wine_fail "the folder link was replaced"
[ "$(cat "$c/out/real/ok.txt")" = ok ] || wine_fail "the other entries were not extracted"

echo "archive_links: ok"
