#!/usr/bin/env bash
# Runs quarnel ($QUARNEL) on every corpus log whose report names the planted file and line, and
# checks that an editor integration reads that file and line from the report, and no other place
# from its context lines (a context line in the typesetter's own file:line form names the same
# place):
#   integration_test.sh vim|emacs|matchers
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
tool=$1
report=$(mktemp)
trap 'rm -f "$report" "$report.out"' EXIT
checked=0
for case in "$top"/tests/corpus/*/; do
  planted=$(head -1 "$case/planted")
  [ -n "$planted" ] || continue
  file=${planted%:*}
  line=${planted##*:}
  for log in "$case"*.log; do
    # A log whose "limit" line says why the rules name another place is left out.
    stem=$(basename "$log" .log)
    [ -f "$case/limit" ] && awk -v s="$stem:" '$1 == s {f = 1} END {exit !f}' "$case/limit" && continue
    (cd "$case" && "$QUARNEL" "$log" >"$report") && { echo "no report for $log"; exit 1; }
    case $tool in
      vim)
        (cd "$case" && vim -es -N -u NONE -i NONE -c "set rtp^=$top/contrib/vim" -c 'compiler quarnel' \
          -c "cgetfile $report" -c 'let q = getqflist()' \
          -c "call writefile([fnamemodify(bufname(q[0].bufnr), ':.'), q[0].lnum, len(filter(copy(q), 'v:val.valid && (v:val.bufnr != q[0].bufnr || v:val.lnum != q[0].lnum)'))], '$report.out')" \
          -c 'qa!')
        expected=$(printf '%s\n%s\n0' "${file#./}" "$line")
        ;;
      emacs)
        (cd "$case" && emacs --batch -Q -l "$here/emacs_errors.el" "$report" >"$report.out" 2>/dev/null)
        expected=$(printf '%s\n%s\n2\n0' "$file" "$line")
        ;;
      matchers)
        node "$here/matchers.js" "$top/contrib/vscode/tasks.json" "$top/contrib/github/quarnel-matcher.json" \
          "$report" "$file" "$line" >"$report.out" || { cat "$report.out"; exit 1; }
        expected=""
        ;;
    esac
    got=$(cat "$report.out")
    if [ "$got" != "$expected" ]; then
      printf '%s: %s read from %s:\n%s\nexpected:\n%s\n' "$tool" "$log" "$(head -1 "$report")" "$got" "$expected"
      exit 1
    fi
    checked=$((checked + 1))
  done
done
echo "$tool: $checked reports read at the planted file and line"
