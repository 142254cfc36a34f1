# Test script: the release named by the first entry of the package's
# changelog is the one CMake builds, and the one the AppStream metadata and
# every generated manual page show.
#   cmake -DCHANGELOG=debian/changelog -DVERSION=<CMake's version> -DDATE=<YYYY-MM-DD>
#         -DMETAINFO=<generated metainfo> -DMAN_DIR=<folder of generated pages> -P checkrelease.cmake
cmake_minimum_required(VERSION 3.25)
set(failures "")

# "reader-config (1.0.0.14-1) unstable; urgency=medium" and, below the
# entry, " -- Name <address>  Wed, 16 Dec 2026 00:00:00 +0000".
file(READ "${CHANGELOG}" changelog)
string(REGEX MATCH "^[^\n]*" heading "${changelog}")
if(NOT heading MATCHES "^[a-z0-9.+-]+ \\(([0-9]+:)?([0-9A-Za-z.+~]+)-([0-9A-Za-z.+~]+)\\) ")
    message(FATAL_ERROR "${CHANGELOG}: the first line names no version with a Debian revision: ${heading}")
endif()
set(changelogVersion "${CMAKE_MATCH_2}")
if(NOT changelog MATCHES "\n -- [^\n]*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "${CHANGELOG}: the first entry has no dated trailer line")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" monthIndex)
if(monthIndex LESS 0)
    message(FATAL_ERROR "${CHANGELOG}: no such month: ${CMAKE_MATCH_2}")
endif()
math(EXPR month "${monthIndex} + 1")
string(LENGTH "${month}" monthDigits)
string(LENGTH "${CMAKE_MATCH_1}" dayDigits)
set(day "${CMAKE_MATCH_1}")
if(monthDigits EQUAL 1)
    set(month "0${month}")
endif()
if(dayDigits EQUAL 1)
    set(day "0${day}")
endif()
set(changelogDate "${CMAKE_MATCH_3}-${month}-${day}")

if(NOT changelogVersion STREQUAL VERSION)
    list(APPEND failures "the changelog names version ${changelogVersion}, CMake's project ${VERSION}")
endif()
if(NOT changelogDate STREQUAL DATE)
    list(APPEND failures "the changelog is dated ${changelogDate}, CMake's release ${DATE}")
endif()

# The first release listed in the AppStream metadata is this one.
file(READ "${METAINFO}" metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]*)\" date=\"([^\"]*)\"")
    list(APPEND failures "${METAINFO} lists no release")
elseif(NOT CMAKE_MATCH_1 STREQUAL changelogVersion OR NOT CMAKE_MATCH_2 STREQUAL changelogDate)
    list(APPEND failures "${METAINFO}: release ${CMAKE_MATCH_1} of ${CMAKE_MATCH_2}, the changelog ${changelogVersion} of ${changelogDate}")
endif()

# Every page's title line: .TH NAME 1 "date" "program version" "section name".
file(GLOB_RECURSE pages "${MAN_DIR}/*.1")
if(NOT pages)
    list(APPEND failures "no manual pages in ${MAN_DIR}")
endif()
foreach(page IN LISTS pages)
    file(STRINGS "${page}" title REGEX "^\\.TH " LIMIT_COUNT 1)
    if(NOT title MATCHES "^\\.TH [^ ]+ 1 \"([^\"]*)\" \"[^ \"]+ ([^\"]*)\"")
        list(APPEND failures "${page}: no title line with a date and a version")
    elseif(NOT CMAKE_MATCH_1 STREQUAL changelogDate OR NOT CMAKE_MATCH_2 STREQUAL changelogVersion)
        list(APPEND failures "${page}: dated ${CMAKE_MATCH_1}, version ${CMAKE_MATCH_2}, the changelog ${changelogDate}, ${changelogVersion}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "The release differs:\n  ${text}")
endif()
list(LENGTH pages pageCount)
message(STATUS "Release ${changelogVersion} of ${changelogDate}: changelog, CMake, AppStream and ${pageCount} manual pages agree")
