#!/usr/bin/env bash
# Runs quarnel ($QUARNEL) in every mode on logs given as standard input whose reads give at most a
# few bytes each (the library $SHORT_READS caps them), and checks that what it writes and its
# exit status are those of the same log read as a file: CR LF pairs, held bytes and the look at
# the line after a full piece must come out the same wherever the reads split them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/../corpus
# A sanitizer's run-time must come first among the libraries; the cap comes before it here.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
got=$(mktemp)
want=$(mktemp)
trap 'rm -f "$got" "$want"' EXIT
logs=("$here"/*.log "$corpus"/crlf/*.log "$corpus"/long-path/*.log "$corpus"/lua-80-columns/*.log
  "$corpus"/lua-file-long/*.log "$corpus"/message-79-columns/*.log "$corpus"/quoted-name-broken/*.log)
checked=0
for log in "${logs[@]}"; do
  for mode in report -c '-!'; do
    words=()
    [ "$mode" = report ] || words=("$mode")
    want_status=0
    "$QUARNEL" "${words[@]}" "$log" >"$want" 2>&1 || want_status=$?
    for cap in 1 2 79 81 4093; do
      got_status=0
      LD_PRELOAD=$SHORT_READS QUARNEL_READ_CAP=$cap "$QUARNEL" "${words[@]}" - <"$log" >"$got" 2>&1 || got_status=$?
      if ! cmp -s "$got" "$want" || [ "$got_status" != "$want_status" ]; then
        echo "$log, $mode, reads of $cap bytes: status $got_status (want $want_status), output:"
        diff "$want" "$got" | head -20
        exit 1
      fi
      checked=$((checked + 1))
    done
  done
done
echo "$checked runs on short reads wrote what the file reads wrote"
