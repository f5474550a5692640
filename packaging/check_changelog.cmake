# Fails unless the top entry of debian/changelog is for the project's version, so that a package
# is never built with the version of an older entry. Where dpkg-parsechangelog is found, also
# checks that the date read from a top entry, which dates the Windows ZIP when there is no git
# history, is the Timestamp that dpkg derives from it for the Debian package.
# Usage: cmake -DCHANGELOG=<file> -DVERSION=<version> [-DDPKG_PARSECHANGELOG=<program>]
#              -P check_changelog.cmake

include(${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake)

tavo_changelog_top("${CHANGELOG}" version epoch)
if(NOT version STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the top entry is for version ${version}, the project is "
                      "version ${VERSION}: add an entry for ${VERSION} on top")
endif()

# Its date is what every file of the package is dated by, clamped: a date still to come would
# clamp nothing, and the package would carry the times of its build.
string(TIMESTAMP now "%s" UTC)
if(epoch GREATER now)
  message(FATAL_ERROR "${CHANGELOG}: the top entry is dated ahead of now (${epoch} > ${now}); "
                      "date it at or before the time of the build")
endif()

if(NOT DPKG_PARSECHANGELOG)
  return()
endif()
# The project's own entry, then dates around leap days, the turn of a century and both signs
# of offset.
set(trailers
  "the project's changelog"
  "Thu, 01 Jan 1970 00:00:00 +0000"
  "Thu, 29 Feb 2024 23:59:59 +0000"
  "Fri, 01 Mar 2024 00:30:00 +0100"
  "Mon, 28 Feb 2100 12:00:00 -0930"
  "Wed, 01 Mar 2000 08:05:09 +1345"
  "Sun, 31 Dec 2034 23:59:59 -1200")
set(scratch "${CMAKE_CURRENT_BINARY_DIR}/changelog_dates")
file(MAKE_DIRECTORY "${scratch}")
foreach(trailer IN LISTS trailers)
  if(trailer STREQUAL "the project's changelog")
    set(sample "${CHANGELOG}")
  else()
    set(sample "${scratch}/changelog")
    file(WRITE "${sample}" "tavo (1.0) unstable; urgency=medium\n\n  * An entry.\n\n"
                           " -- A Maintainer <someone@example.org>  ${trailer}\n")
  endif()
  tavo_changelog_top("${sample}" ignored epoch)
  execute_process(
    COMMAND "${DPKG_PARSECHANGELOG}" -l "${sample}" -S Timestamp
    OUTPUT_VARIABLE expected
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  if(NOT epoch STREQUAL expected)
    message(FATAL_ERROR "\"${trailer}\": read as ${epoch}, dpkg-parsechangelog says ${expected}")
  endif()
endforeach()
