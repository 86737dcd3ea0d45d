" Vim compiler file for quarnel, which reports the first error of a TeX log as file:line: message.
" With this folder in 'runtimepath': :compiler quarnel, then :make after a failed TeX run (the log
" of the current file is read), or :cfile on a saved report. The context lines are skipped.
if exists("current_compiler")
  finish
endif
let current_compiler = "quarnel"

if exists(":CompilerSet") != 2
  command -nargs=* CompilerSet setlocal <args>
endif

CompilerSet makeprg=quarnel\ %:r.log
" A context line that begins with whitespace, as a Lua traceback's lines do, names no place.
CompilerSet errorformat=%-G%\\s%.%#,%f:%l:\ %m,%f:%l:%m,%-G%.%#
