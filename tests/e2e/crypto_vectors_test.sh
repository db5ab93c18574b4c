#!/usr/bin/env bash
# The Windows build's cryptography (the system's, not a linked library) under Wine: the
# known-answer vectors of the host tests (MD5 of a package key, SHA-256 and the 7z key
# derivation, DES and the DES text form, AES-256-CBC whole, in pieces and on several threads),
# then the stored companion files both ways between the Linux pack and the Windows programs.
# Encrypted archives extracted under Wine are checked by archive_extract_test.sh.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"

wine_require
host_pack=${JEV_HOST_BUILD:-$JEV_ROOT/build/host}/tools/pack/pack
[ -x "$host_pack" ] || wine_fail "package builder not built: $host_pack (./run build)"
wine_new_prefix crypto_vectors
exe=$(wine_program crypto_vectors)
win_pack=$JEV_WIN64_BUILD/tools/pack/pack.exe
[ -f "$win_pack" ] || wine_fail "$win_pack not built"

wine_run "$exe"
cat "$WINE_OUT"
wine_check '[ "$WINE_EXIT" = 0 ]' "known-answer checks failed: $(grep FAIL "$WINE_OUT" "$WINE_ERR")"
grep -q '^crypto_vectors: 0 failed' "$WINE_OUT" || wine_fail "no summary line"

work=$(wine_path 'C:\')/crypto
mkdir -p "$work"
printf '[\xD7\xE9]\r\nA=\xD6\xD0\xCE\xC4 text\r\n' >"$work/plain.ini"
# kind, password (the build's defaults)
for pair in guitext:GUI except:E; do
  kind=${pair%%:*} password=${pair#*:}
  "$host_pack" store "$kind" "$work/plain.ini" "$work/$kind.linux" >/dev/null ||
    wine_fail "pack store $kind failed"
  wine_run "$exe" des-decrypt "C:\\crypto\\$kind.linux" "$password" "C:\\crypto\\$kind.plain"
  wine_check '[ "$WINE_EXIT" = 0 ]' "the Linux $kind file does not decrypt on Windows"
  cmp -s "$work/plain.ini" "$work/$kind.plain" || wine_fail "$kind decrypted differently"
  wine_run "$win_pack" store "$kind" 'C:\crypto\plain.ini' "C:\\crypto\\$kind.windows"
  wine_check '[ "$WINE_EXIT" = 0 ]' "pack.exe store $kind failed: $(cat "$WINE_ERR")"
  cmp -s "$work/$kind.linux" "$work/$kind.windows" ||
    wine_fail "pack.exe stores $kind other than the Linux pack"
done

echo "crypto_vectors: ok"
