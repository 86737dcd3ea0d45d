" Vim compiler file for quarnel, which reports the first error of a TeX log as file:line: message.
" With this folder in 'runtimepath': :compiler quarnel, then :make after a failed TeX run, or
" :cfile on a saved report. The context lines are skipped.
"
" :make reads the log beside the open file. Where the document is built from another file, or
" its log is written to another folder, say so before :compiler quarnel, for all buffers (g:) or
" for one (b:), with a name relative to Vim's working directory, where TeX is taken to have run:
"   let g:quarnel_main = 'thesis.tex'        " the main file, whose log thesis.log is read
"   let g:quarnel_outdir = 'build'           " the log's folder, as latexmk -outdir=build
"   let g:quarnel_log = 'build/thesis.log'   " or the log itself
" A name may hold blanks and any other character: it is quoted for the shell.
if exists("current_compiler")
  finish
endif
let current_compiler = "quarnel"

if exists(":CompilerSet") != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

function! s:setting(name) abort
  return get(b:, 'quarnel_' . a:name, get(g:, 'quarnel_' . a:name, ''))
endfunction

let s:log = s:setting('log')
if s:log ==# '' && s:setting('main') ==# '' && s:setting('outdir') ==# ''
  " The log beside the open file, named when :make runs, and quoted by :S.
  CompilerSet makeprg=quarnel\ %:r:S.log
else
  if s:log ==# ''
    let s:main = s:setting('main') !=# '' ? s:setting('main') : expand('%')
    let s:stem = fnamemodify(s:main, ':r')
    if s:setting('outdir') !=# ''
      let s:stem = s:setting('outdir') . '/' . fnamemodify(s:stem, ':t')
    endif
    let s:log = s:stem . '.log'
  endif
  " :make would expand % and # in the name, and :set would end the value at a blank or a bar.
  let s:program = 'quarnel ' . escape(shellescape(s:log), '%#')
  execute 'CompilerSet makeprg=' . escape(s:program, ' \|"')
endif
" A context line that begins with whitespace, as a Lua traceback's lines do, names no place, nor
" does a report that found no open file, which names <NO FILENAME>.
CompilerSet errorformat=%-G%\\s%.%#,%-G<NO\ FILENAME>:%.%#,%f:%l:\ %m,%f:%l:%m,%-G%.%#

let &cpo = s:cpo_save
unlet s:cpo_save
