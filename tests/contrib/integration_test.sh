#!/usr/bin/env bash
# Runs quarnel ($QUARNEL) on every corpus log whose report names the planted file and line, and
# checks that an editor integration reads that file and line from the report, and no other place
# from its context lines (a context line in the typesetter's own file:line form names the same
# place). One editor or node process reads all the reports, each from its case's folder, and
# writes what it read from REPORT to REPORT.out:
#   integration_test.sh vim|emacs|emacs-quarnel|matchers
# emacs is compilation mode's standard rules; emacs-quarnel the mode of contrib/emacs/quarnel.el,
# which must take no line of a Lua traceback for a message. A report that names <NO FILENAME>
# (where a stray ")" closed every file's group) must give no place at all, but to the standard rules,
# which are not ours.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One line for each report: its case's folder, the report, the planted file and line, and the log,
# separated by tabs.
manifest=$work/manifest
: >"$manifest"
n=0
for case in "$top"/tests/corpus/*/; do
  planted=$(head -1 "$case/planted")
  [ -n "$planted" ] || continue
  for log in "$case"*.log; do
    # A log whose "limit" line says why the rules name another place is left out, unless its
    # report names no file.
    stem=$(basename "$log" .log)
    file=${planted%:*} line=${planted##*:}
    if [ -f "$case/limit" ] && awk -v s="$stem:" '$1 == s {f = 1} END {exit !f}' "$case/limit"; then
      grep -av '^Warning: ' "$case/$stem.report" | head -1 | grep -q '^<NO FILENAME>:' || continue
      [ "$tool" != emacs ] || continue
      file='<NO FILENAME>' line=-
    fi
    n=$((n + 1))
    report=$work/$n.report
    (cd "$case" && "$QUARNEL" "$log" >"$report") && { echo "no report for $log"; exit 1; }
    printf '%s\t%s\t%s\t%s\t%s\n' "$case" "$report" "$file" "$line" "$log" >>"$manifest"
  done
done

case $tool in
  vim)
    cat >"$work/read.vim" <<'VIM'
for s:entry in readfile($MANIFEST)
  let [s:dir, s:report; s:rest] = split(s:entry, "\t", 1)
  execute 'cd' fnameescape(s:dir)
  execute 'cgetfile' fnameescape(s:report)
  let s:q = filter(getqflist(), 'v:val.valid')
  if empty(s:q)
    call writefile(['none'], s:report . '.out')
    continue
  endif
  call writefile([fnamemodify(bufname(s:q[0].bufnr), ':.'), s:q[0].lnum,
        \ len(filter(copy(s:q), 'v:val.valid && (v:val.bufnr != s:q[0].bufnr || v:val.lnum != s:q[0].lnum)'))],
        \ s:report . '.out')
endfor
qa!
VIM
    MANIFEST=$manifest vim -es -N -u NONE -i NONE -c "set rtp^=$top/contrib/vim" -c 'compiler quarnel' \
      -S "$work/read.vim" || true
    ;;
  emacs)
    emacs --batch -Q -l "$here/emacs_errors.el" "$manifest" 2>/dev/null || true
    ;;
  emacs-quarnel)
    emacs --batch -Q -l "$here/emacs_errors.el" "$manifest" "$top/contrib/emacs/quarnel.el" 2>/dev/null || true
    ;;
  matchers)
    node "$here/matchers.js" "$top/contrib/vscode/tasks.json" "$top/contrib/github/quarnel-matcher.json" "$manifest"
    ;;
esac

checked=0
while IFS=$'\t' read -r case report file line log; do
  case $tool in
    vim) expected=$(printf '%s\n%s\n0' "${file#./}" "$line") ;;
    emacs) expected=$(printf '%s\n%s\n2\n0' "$file" "$line") ;;
    emacs-quarnel) expected=$(printf '%s\n%s\n2\n0\n0' "$file" "$line") ;;
    matchers) expected="" ;;
  esac
  [ "$file" != '<NO FILENAME>' ] || [ "$tool" = matchers ] || expected=none
  got=$(cat "$report.out" 2>/dev/null || echo "(nothing read)")
  # The standard rules may take a traceback's lines; their count is left out.
  [ "$tool" != emacs ] || got=$(printf '%s\n' "$got" | head -4)
  if [ "$got" != "$expected" ]; then
    printf '%s: %s read from %s:\n%s\nexpected:\n%s\n' "$tool" "$log" "$(head -1 "$report")" "$got" "$expected"
    exit 1
  fi
  checked=$((checked + 1))
done <"$manifest"
[ "$checked" -gt 0 ] || { echo "no report was read"; exit 1; }
echo "$tool: $checked reports read at the planted file and line"
