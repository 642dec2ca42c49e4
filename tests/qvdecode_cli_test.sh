#!/bin/sh
# The example host and the benchmark program: exit codes, messages and output format.
#   qvdecode_cli_test.sh QVDECODE QVBENCH SOURCE_DIR
set -u
qvdecode="$1"; qvbench="$2"; src="$3"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
expect() {  # expect STATUS DESCRIPTION COMMAND...
  want="$1"; what="$2"; shift 2
  "$@" >"$tmp/out" 2>"$tmp/err"
  got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL $what: exit $got, expected $want"; cat "$tmp/err"; fail=1
  fi
}
printf 'P5\n4 3\n255\n' >"$tmp/short.pgm"   # pixels missing: malformed
printf 'P5\n4 3\n255\nabcdefghijkl' >"$tmp/ok.pgm"
printf 'hello' >"$tmp/text.txt"

expect 0 "sample images" "$qvdecode" "$src"/examples/images/*
expect 0 "sample images, every symbology" "$qvdecode" --types all --max-per-family 8 --points "$src"/examples/images/*
# Every output line has the file, a symbology name and the text (and 5 more columns with --points).
awk -F '\t' 'NF != 8 { bad = 1 } END { exit bad }' "$tmp/out" || { echo "FAIL --points columns"; fail=1; }
expect 0 "help" "$qvdecode" --help
# The help names every symbology, the default and the exit statuses.
for word in --max-per-family code128 code39 code93 codabar code11 itf industrial25 iata25 ean13 ean8 upca upce \
    databar databar-limited databar-stacked databar-expanded databar-expanded-stacked qr microqr datamatrix \
    pdf417 micropdf417 aztec located-1d located-pdf417 located-datamatrix located-qr located-aztec 0xF000FDBF \
    'exit status'; do
  grep -q -- "$word" "$tmp/out" || { echo "FAIL help text lacks $word"; fail=1; }
done
expect 4 "nothing found" "$qvdecode" "$tmp/ok.pgm"
expect 1 "no files" "$qvdecode"
expect 1 "unknown option" "$qvdecode" --bogus "$tmp/ok.pgm"
expect 1 "unknown symbology" "$qvdecode" --types nonsense "$tmp/ok.pgm"
expect 1 "bad --set" "$qvdecode" --set nofield=1 "$tmp/ok.pgm"
expect 2 "missing file" "$qvdecode" "$tmp/missing.pgm" "$tmp/ok.pgm"
grep -q "missing.pgm" "$tmp/err" || { echo "FAIL missing file not named"; fail=1; }
expect 2 "malformed PGM" "$qvdecode" "$tmp/short.pgm"
grep -q "error 3" "$tmp/err" || { echo "FAIL malformed PGM message"; cat "$tmp/err"; fail=1; }
expect 2 "not an image" "$qvdecode" "$tmp/text.txt"
expect 2 "unusable region" "$qvdecode" --roi 3,0,1,1 "$tmp/ok.pgm"
grep -q "error 2" "$tmp/err" || { echo "FAIL region message"; fail=1; }
expect 4 "region" "$qvdecode" --roi 1,1,2,2 "$tmp/ok.pgm"
expect 0 "bench" "$qvbench" --repeat 3 "$tmp/ok.pgm"
grep -q "^total" "$tmp/out" && grep -q "^peak_rss_kb" "$tmp/out" || { echo "FAIL bench output"; cat "$tmp/out"; fail=1; }
expect 2 "bench with a missing file" "$qvbench" --repeat 2 "$tmp/missing.pgm"
expect 1 "bench usage" "$qvbench" --repeat 0 "$tmp/ok.pgm"
[ $fail = 0 ] && echo "qvdecode and qvbench behave as documented"
exit $fail
