#!/usr/bin/env bash
# Checks that an integration reads the log of the document being built, in the set-ups where the
# log is not beside the open file: a main file that includes the open one, a log in another folder
# (latexmk -outdir), names with blanks, quotes, % and #. A project folder holds corpus logs under
# those names, each with another planted error, and quarnel ($QUARNEL) on PATH; the real tool
# (Vim, node for the VS Code task and the GitHub action, latexmk with pdflatex) reads them:
#   logs_test.sh vim|vscode|action|latexmk
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project="$work/my project"
mkdir -p "$project/chapters" "$project/build dir" "$project/build" "$work/bin"
ln -s "$(cd "$(dirname "$QUARNEL")" && pwd)/$(basename "$QUARNEL")" "$work/bin/quarnel"
export PATH=$work/bin:$PATH
corpus=$top/tests/corpus
: >"$project/my thesis.tex"
: >"$project/chapters/intro.tex"
cp "$corpus/undefined-deep/pdflatex.log" "$project/my thesis.log"
cp "$corpus/include-chapters/pdflatex.log" "$project/build dir/my thesis.log"
cp "$corpus/blank-in-name/lualatex.log" "$project/build/it's 50% #1.log"
cp "$corpus/plain-input/pdftex.log" "$project/chapters/intro.log"
cp "$corpus/luacode-env/lualatex.log" "$project/build/buffer.log"

fail() {
  echo "$tool: $*"
  exit 1
}

case $tool in
  vim)
    # Each case: the settings, the file opened, and the place that :make must find.
    cat >"$work/cases.vim" <<'VIM'
let s:cases = [
      \ [{}, 'my thesis.tex', 'sub/inner/deep.tex:3'],
      \ [{}, 'chapters/intro.tex', 'part.tex:2'],
      \ [{'g:quarnel_main': 'my thesis.tex'}, 'chapters/intro.tex', 'sub/inner/deep.tex:3'],
      \ [{'g:quarnel_main': 'my thesis.tex', 'g:quarnel_outdir': 'build dir'}, 'chapters/intro.tex', 'chap2.tex:3'],
      \ [{'g:quarnel_outdir': 'build dir'}, 'my thesis.tex', 'chap2.tex:3'],
      \ [{'g:quarnel_log': "build/it's 50% #1.log"}, 'chapters/intro.tex', 'my part.tex:2'],
      \ [{'g:quarnel_log': 'missing.log', 'b:quarnel_log': 'build/buffer.log'}, 'my thesis.tex', 'main.tex:9'],
      \ ]
let s:out = []
" The report goes to the error file alone, not to the terminal too.
set shellpipe=>%s\ 2>&1
for [s:settings, s:file, s:want] in s:cases
  unlet! g:quarnel_main g:quarnel_outdir g:quarnel_log
  execute 'edit!' fnameescape(s:file)
  unlet! b:quarnel_log
  for [s:name, s:value] in items(s:settings)
    execute 'let' s:name '=' string(s:value)
  endfor
  compiler quarnel
  silent make!
  let s:q = filter(getqflist(), 'v:val.valid')
  let s:got = empty(s:q) ? '(nothing) from ' . &l:makeprg : substitute(bufname(s:q[0].bufnr), '^\./', '', '') . ':' . s:q[0].lnum
  call add(s:out, s:got ==# s:want ? 'ok' : string(s:settings) . ' ' . s:file . ': ' . s:got . ', not ' . s:want)
endfor
call writefile(s:out, $OUT)
qa!
VIM
    (cd "$project" && OUT=$work/out vim -es -N -u NONE -i NONE -c "set rtp^=$top/contrib/vim" -S "$work/cases.vim") || true
    [ -f "$work/out" ] || fail "Vim wrote nothing"
    if grep -v '^ok$' "$work/out"; then fail "read the wrong log"; fi
    echo "vim: $(wc -l <"$work/out") set-ups read the right log"
    ;;
  vscode)
    tasks=$top/contrib/vscode/tasks.json
    cp "$corpus/error-in-footnote/pdflatex.log" "$project/main.log"
    check() { node "$here/vscode_task.js" "$tasks" "$project" "$@" || fail "read the wrong log"; }
    check 'quarnel: first TeX error' '{"quarnel.log": "build dir/my thesis.log"}' '' chap2.tex 3
    check 'quarnel: first TeX error' '{"quarnel.log": "my thesis.log"}' '' sub/inner/deep.tex 3
    check 'quarnel: first TeX error of a log' '{}' '' main.tex 3
    check 'quarnel: first TeX error of a log' '{}' "build/it's 50% #1.log" 'my part.tex' 2
    check 'quarnel: first TeX error' "{\"quarnel.log\": \"build/it's 50% #1.log\"}" '' 'my part.tex' 2
    # Without the setting, the task says what to set.
    check 'quarnel: first TeX error' '{}' '' '' ''
    check 'quarnel: first TeX error' '{"quarnel.log": ""}' '' '' ''
    echo "vscode: 7 set-ups read the right log or say which to set"
    ;;
  action)
    cp "$corpus/no-error/pdflatex.log" "$project/clean.log"
    cases='[
      {"inputs": {"logs": "my thesis.log"}, "found": "./sub/inner/deep.tex:3", "status": 1},
      {"inputs": {"logs": "build dir/my thesis.log"}, "found": "./chap2.tex:3", "status": 1},
      {"inputs": {"logs": "intro.log", "working-directory": "chapters"}, "found": "chapters/part.tex:2", "status": 1},
      {"inputs": {"logs": "clean.log\nbuild/buffer.log\nmy thesis.log"}, "found": "./main.tex:9", "status": 1},
      {"inputs": {"logs": "clean.log"}, "found": null, "status": 0},
      {"inputs": {"logs": "missing.log"}, "found": null, "status": 1},
      {"inputs": {"logs": "my thesis.log", "quarnel": "/nonexistent/quarnel"}, "found": null, "status": 1,
       "says": "::error::quarnel: cannot run /nonexistent/quarnel: spawnSync /nonexistent/quarnel ENOENT"}
    ]'
    node "$here/action_test.js" "$top/contrib/github" "$project" "$cases" || fail "read the wrong log"
    # Installed, the action runs the program beside it, with no quarnel on PATH.
    mkdir -p "$work/prefix/bin" "$work/prefix/share/quarnel"
    cp -r "$top/contrib/github" "$work/prefix/share/quarnel/"
    cp "$work/bin/quarnel" "$work/prefix/bin/quarnel"
    PATH=${PATH#*:} node "$here/action_test.js" "$work/prefix/share/quarnel/github" "$project" \
      '[{"inputs": {"logs": "my thesis.log"}, "found": "./sub/inner/deep.tex:3", "status": 1}]' ||
      fail "did not run the program beside it"
    echo "action: 8 set-ups read the right log"
    ;;
  latexmk)
    # A failed build of a document whose name holds a blank, with its log in another folder. pdflatex
    # prints the error in the same form, so the quarnel that latexmk runs records the words it was
    # given and the report it wrote.
    real=$(readlink "$work/bin/quarnel")
    rm "$work/bin/quarnel"
    cat >"$work/bin/quarnel" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >'$work/words'
'$real' "\$@" >'$work/report'
status=\$?
cat '$work/report'
exit \$status
EOF
    chmod +x "$work/bin/quarnel"
    doc="$work/my doc"
    mkdir -p "$doc"
    printf '%s\n' '\documentclass{article}' '\begin{document}' 'Some \undefinedthing here.' '\end{document}' \
      >"$doc/my thesis.tex"
    # The user's own command, in the document's latexmkrc, which latexmk reads before the rc of -r:
    # it must run as it is, with its -synctex=1.
    echo "\$pdflatex = 'pdflatex -synctex=1 %O %S';" >"$doc/latexmkrc"
    status=0
    (cd "$doc" && latexmk -r "$top/contrib/latexmk/latexmkrc" -pdf -interaction=nonstopmode -outdir='out dir' \
      'my thesis.tex' >"$work/out" 2>&1) || status=$?
    [ "$status" -ne 0 ] || fail "the build did not fail"
    [ -f "$doc/out dir/my thesis.log" ] || fail "no log in the output folder"
    [ -f "$doc/out dir/my thesis.synctex.gz" ] || { cat "$work/out"; fail "the user's own \$pdflatex did not run"; }
    # The engine wrote the file:line form itself.
    grep -qxF './my thesis.tex:3: Undefined control sequence.' "$doc/out dir/my thesis.log" ||
      fail "pdflatex did not write its error in the file:line form"
    [ -f "$work/words" ] || { cat "$work/out"; fail "quarnel did not run"; }
    # One word, the log in the output folder, whole.
    [ "$(wc -l <"$work/words")" = 1 ] && (cd "$doc" && [ "$(cat "$work/words")" -ef "out dir/my thesis.log" ]) ||
      fail "quarnel was given $(tr '\n' '|' <"$work/words"), not the log in the output folder"
    [ "$(head -1 "$work/report")" = './my thesis.tex:3: Undefined control sequence.' ] &&
      [ "$(sed -n 2p "$work/report")" = 'l.3 Some \undefinedthing' ] ||
      { cat "$work/report"; fail "quarnel did not report the error at ./my thesis.tex:3"; }
    echo "latexmk: the failed build's report names ./my thesis.tex:3"
    ;;
esac
