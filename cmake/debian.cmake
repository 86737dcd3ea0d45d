# The documents that the install puts beside the program, made from the sources when the build is
# configured, as a Debian package wants them: the copyright file in Debian's machine-readable
# format from LICENSE, the changelog from NEWS.md, and the man page. The changelog and the man page
# are compressed with gzip -9n, which stores no name and no time, so that two builds give the same
# bytes; without gzip the man page is installed as it is and the changelog is left out.
#
# quarnel_documents(DIR RELEASE MAINTAINER) writes them into DIR and sets, in the caller's scope,
# quarnel_man_page (the man page that quarnel_install_man_page makes) and quarnel_doc_files (what
# goes into the package's documentation folder). RELEASE is the Debian revision that follows each version in the
# changelog, MAINTAINER the entries' signature.

# The abbreviated English name of the weekday of a date, which a Debian changelog's dates carry
# (Sakamoto's method).
function(quarnel_weekday year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR m "${month} - 1")
  list(GET offsets ${m} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR w "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${w} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# The text of LICENSE as the copyright file's one License paragraph: the holder from its Copyright
# line, and the permission text after it, each line indented by a blank, an empty one as " .".
function(quarnel_copyright license out)
  file(READ ${license} text)
  if(NOT text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "${license}: no line \"Copyright (c) YEAR HOLDER\" followed by the license text")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  string(REPLACE "\n\n" "\n.\n" body "${CMAKE_MATCH_2}")
  string(REPLACE "\n" "\n " body "${body}")
  file(WRITE ${out} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${holder}
License: Expat
 ${body}
")
endfunction()

# NEWS.md as a Debian changelog: each heading "## VERSION (YYYY-MM-DD HH:MM UTC)" starts an entry
# for VERSION-RELEASE, each item "- text" (with its continuation lines, indented by two blanks)
# is one change. The newest heading must be this version's.
function(quarnel_changelog news release maintainer out)
  file(READ ${news} text)
  # A CMake list splits at ";" and pairs "[" with "]": those are kept out of its way.
  string(REPLACE ";" "@semicolon@" text "${text}")
  string(REPLACE "[" "@open@" text "${text}")
  string(REPLACE "]" "@close@" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(log "")
  set(trailer "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([0-9.]+) \\(([0-9]+)-([0-9]+)-([0-9]+) ([0-9]+:[0-9]+) UTC\\)$")
      set(version ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_2})
      set(month ${CMAKE_MATCH_3})
      set(day ${CMAKE_MATCH_4})
      set(time ${CMAKE_MATCH_5})
      if(log STREQUAL "" AND NOT version STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "${news}: the newest version is ${version}, the project's is ${PROJECT_VERSION}")
      endif()
      if(NOT log STREQUAL "")
        string(APPEND log "${trailer}\n")
      endif()
      string(APPEND log "${PROJECT_NAME} (${version}-${release}) unstable; urgency=medium\n\n")
      quarnel_weekday(${year} ${month} ${day} weekday)
      math(EXPR m "${month} - 1")
      list(GET months ${m} month_name)
      set(trailer "\n -- ${maintainer}  ${weekday}, ${day} ${month_name} ${year} ${time}:00 +0000\n")
    elseif(trailer STREQUAL "")
      # The text above the first version is about the file itself.
    elseif(line MATCHES "^- (.*)$")
      string(APPEND log "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  (.*)$")
      string(APPEND log "    ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  if(trailer STREQUAL "")
    message(FATAL_ERROR "${news}: no heading \"## VERSION (YYYY-MM-DD HH:MM UTC)\"")
  endif()
  string(APPEND log "${trailer}")
  string(REPLACE "@semicolon@" ";" log "${log}")
  string(REPLACE "@open@" "[" log "${log}")
  string(REPLACE "@close@" "]" log "${log}")
  file(WRITE ${out} "${log}")
endfunction()

function(quarnel_gzip from to)
  execute_process(COMMAND ${GZIP_PROGRAM} -9n -c ${from} OUTPUT_FILE ${to} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${from}")
  endif()
endfunction()

function(quarnel_documents dir release maintainer)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/man/quarnel.1)
  file(MAKE_DIRECTORY ${dir})
  quarnel_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${dir}/copyright)
  quarnel_changelog(${PROJECT_SOURCE_DIR}/NEWS.md ${release} "${maintainer}" ${dir}/changelog.Debian)
  find_program(GZIP_PROGRAM gzip)
  if(NOT GZIP_PROGRAM)
    set(quarnel_man_page ${dir}/quarnel.1 PARENT_SCOPE)
    set(quarnel_doc_files ${dir}/copyright PARENT_SCOPE)
    return()
  endif()
  quarnel_gzip(${dir}/changelog.Debian ${dir}/changelog.Debian.gz)
  set(quarnel_man_page ${dir}/quarnel.1.gz PARENT_SCOPE)
  set(quarnel_doc_files ${dir}/copyright ${dir}/changelog.Debian.gz PARENT_SCOPE)
endfunction()

# The man page names the copyright file where the install puts it, which only the install knows:
# the prefix of cmake --install or of the package. It is made then, from man/quarnel.1, into the
# file that quarnel_documents named.
function(quarnel_install_man_page man_dir doc_dir)
  install(CODE "
    set(doc_dir \"${doc_dir}\")
    if(NOT IS_ABSOLUTE \"\${doc_dir}\")
      set(doc_dir \"\${CMAKE_INSTALL_PREFIX}/\${doc_dir}\")
    endif()
    file(READ \"${PROJECT_SOURCE_DIR}/man/quarnel.1\" page)
    string(REPLACE \"@COPYRIGHT@\" \"\${doc_dir}/copyright\" page \"\${page}\")
    string(REGEX REPLACE \"[.]gz$\" \"\" plain \"${quarnel_man_page}\")
    file(WRITE \"\${plain}\" \"\${page}\")
    if(NOT plain STREQUAL \"${quarnel_man_page}\")
      execute_process(COMMAND \"${GZIP_PROGRAM}\" -9nf \"\${plain}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"gzip could not compress \${plain}\")
      endif()
    endif()
    file(INSTALL \"${quarnel_man_page}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${man_dir}\")
  ")
endfunction()
