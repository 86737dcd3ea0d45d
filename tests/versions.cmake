# The version is the project's, set once in CMakeLists.txt; the build makes the program's, the
# Debian package's and the archives' from it, and the configuration stops when NEWS.md's newest
# heading names another. The copies that nothing makes are checked here: npm/package.json's
# "version"; the man page's .TH line, whose date is that of NEWS.md's newest heading; and every
# versioned name ("quarnel 1.2.3", "quarnel-1.2.3.tgz", "quarnel_1.2.3-1_amd64.deb") in the man page,
# the READMEs and the contributors' docs.
#   cmake -DVERSION=X.Y.Z -DSOURCE=DIR -P versions.cmake
foreach(var VERSION SOURCE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "versions.cmake needs -D${var}=...")
  endif()
endforeach()

set(faults "")

file(READ "${SOURCE}/npm/package.json" package)
string(JSON package_version ERROR_VARIABLE json_error GET "${package}" version)
if(json_error)
  string(APPEND faults "npm/package.json: no version (${json_error})\n")
elseif(NOT package_version STREQUAL VERSION)
  string(APPEND faults "npm/package.json: version ${package_version}, not ${VERSION}\n")
endif()

file(STRINGS "${SOURCE}/NEWS.md" news_heading REGEX "^## " LIMIT_COUNT 1)
if(NOT news_heading MATCHES "^## ([0-9.]+) \\(([0-9]+-[0-9]+-[0-9]+) ")
  string(APPEND faults "NEWS.md: no heading \"## VERSION (YYYY-MM-DD HH:MM UTC)\"\n")
endif()
set(news_version "${CMAKE_MATCH_1}")
set(news_date "${CMAKE_MATCH_2}")
if(NOT news_version STREQUAL VERSION)
  string(APPEND faults "NEWS.md: the newest version is ${news_version}, not ${VERSION}\n")
endif()

file(STRINGS "${SOURCE}/man/quarnel.1" title REGEX "^\\.TH " LIMIT_COUNT 1)
if(NOT title MATCHES "^\\.TH QUARNEL 1 ([0-9]+-[0-9]+-[0-9]+) \"quarnel ([^\"]*)\"")
  string(APPEND faults "man/quarnel.1: no line .TH QUARNEL 1 DATE \"quarnel VERSION\"\n")
elseif(NOT CMAKE_MATCH_1 STREQUAL news_date)
  string(APPEND faults "man/quarnel.1: .TH dated ${CMAKE_MATCH_1}, NEWS.md's newest heading ${news_date}\n")
endif()

file(GLOB docs "${SOURCE}/docs/*.md")
foreach(doc "${SOURCE}/man/quarnel.1" "${SOURCE}/README.md" "${SOURCE}/npm/README.md" ${docs})
  file(READ "${doc}" text)
  string(REGEX MATCHALL "quarnel[-_ ][0-9]+\\.[0-9]+\\.[0-9]+" names "${text}")
  file(RELATIVE_PATH shown "${SOURCE}" "${doc}")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "^quarnel[-_ ]" "" named "${name}")
    if(NOT named STREQUAL VERSION)
      string(APPEND faults "${shown}: ${name}, not ${VERSION}\n")
    endif()
  endforeach()
endforeach()

if(NOT faults STREQUAL "")
  message(FATAL_ERROR "copies of the version that differ from the project's, ${VERSION}:\n${faults}")
endif()
