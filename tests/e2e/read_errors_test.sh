#!/usr/bin/env bash
# Runs quarnel ($QUARNEL) in every mode on logs given as standard input that fails with EIO after
# its first n bytes (the library $SHORT_READS makes it so), for n before, inside and after the
# error's lines, and checks that it writes what it writes for a file of those n bytes alone, the
# report too, whole up to where the input reached; that every read that failed is told on standard
# error, after that output, and only those; and that the status is then 1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/../corpus
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
message="quarnel: read error on \`-': Input/output error"
logs=("$here"/*.log "$corpus"/crlf/pdflatex.log "$corpus"/lua-call-nil/lualatex.log "$corpus"/undefined-deep/pdflatex.log
  "$corpus"/file-line-error/pdflatex.log "$corpus"/blank-in-name/lualatex.log)
checked=0
reported_then_failed=0
for log in "${logs[@]}"; do
  size=$(stat -c %s "$log")
  # The places: the start, the first error line and the bytes after it, the middle and the end.
  error=$(grep -b -m1 -E '^(!|[^ (]*:[0-9]+: |\[)' "$log" | cut -d: -f1 || true)
  places=(0 1 $((size / 2)) $((size - 1)) "$size")
  [ -z "$error" ] || places+=("$error" $((error + 20)) $((error + 60)) $((error + 120)) $((error + 400)))
  for n in "${places[@]}"; do
    [ "$n" -le "$size" ] || continue
    head -c "$n" "$log" >"$work/prefix"
    for mode in report -c '-!'; do
      words=()
      [ "$mode" = report ] || words=("$mode")
      want_status=0
      "$QUARNEL" "${words[@]}" - <"$work/prefix" >"$work/want" 2>"$work/want.err" || want_status=$?
      # A file whose reads give all that is asked, or 7 bytes each, and a pipe, which is read on
      # to its end after a complete report.
      for feed in file short pipe; do
        rm -f "$work/failed"
        status=0
        cap=0
        [ "$feed" != short ] || cap=7
        if [ "$feed" = pipe ]; then
          cat "$log" | LD_PRELOAD=$SHORT_READS QUARNEL_READ_FAIL_AT=$n QUARNEL_READ_FAILED=$work/failed \
            "$QUARNEL" "${words[@]}" - >"$work/got" 2>"$work/got.err" || status=$?
        else
          LD_PRELOAD=$SHORT_READS QUARNEL_READ_CAP=$cap QUARNEL_READ_FAIL_AT=$n QUARNEL_READ_FAILED=$work/failed \
            "$QUARNEL" "${words[@]}" - <"$log" >"$work/got" 2>"$work/got.err" || status=$?
        fi
        expected_err=
        expected_status=$want_status
        if [ -f "$work/failed" ]; then
          expected_err=$message
          expected_status=1
        fi
        what="$log, $mode, failing after $n bytes, as a $feed"
        if ! cmp -s "$work/got" "$work/want"; then
          echo "$what: the output is not that of the $n bytes alone:"
          diff "$work/want" "$work/got" | head -20
          exit 1
        fi
        if [ "$(cat "$work/got.err")" != "$expected_err" ] || [ "$status" != "$expected_status" ]; then
          echo "$what: status $status (want $expected_status), standard error:"
          cat "$work/got.err"
          echo "expected: $expected_err"
          exit 1
        fi
        if [ "$mode" = report ] && [ "$status" = 1 ] && [ -s "$work/got" ] && [ -n "$expected_err" ]; then
          reported_then_failed=$((reported_then_failed + 1))
        fi
        checked=$((checked + 1))
      done
    done
  done
done
# The case that was lost: a report cut where the input failed, and the failure told after it.
printf '(./a.tex\n! Undefined control sequence.\nl.3 \\foo\n' >"$work/a.log"
status=0
LD_PRELOAD=$SHORT_READS QUARNEL_READ_FAIL_AT=$(printf '(./a.tex\n! Undefined control s' | wc -c) "$QUARNEL" - <"$work/a.log" >"$work/got" 2>&1 || status=$?
expected="./a.tex:<NO LINENUMBER>: Undefined control s

$message"
if [ "$(cat "$work/got")" != "$expected" ] || [ "$status" != 1 ]; then
  echo "a report cut by a failed read: status $status, output:"
  cat "$work/got"
  exit 1
fi
[ "$reported_then_failed" -gt 0 ] || { echo "no run failed after a report"; exit 1; }
echo "$checked runs on failing reads wrote what the bytes before the failure give, $reported_then_failed reports among them"
