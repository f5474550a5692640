# Fails unless every document that names the release names the project's version: the top
# section of CHANGELOG.md, the release in each manual page, and every package and archive name in
# the README. The project's version (project(VERSION)) is the one source; debian/changelog is
# checked by check_changelog.cmake.
# Usage: cmake -DSOURCE_DIR=<dir> -DVERSION=<version> -P check_version.cmake

set(failures "")

# Every match of `pattern` in `file`, its first group being a version, must be VERSION; at least
# one must be found.
function(expect_version file pattern)
  file(READ "${SOURCE_DIR}/${file}" text)
  string(REGEX MATCHALL "${pattern}" matches "${text}")
  if(NOT matches)
    set(failures "${failures}\n${file}: nothing matches ${pattern}" PARENT_SCOPE)
    return()
  endif()
  foreach(match IN LISTS matches)
    string(REGEX REPLACE "${pattern}" "\\1" found "${match}")
    if(NOT found STREQUAL VERSION)
      set(failures "${failures}\n${file}: \"${match}\" names ${found}, not ${VERSION}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# CHANGELOG.md: the first section is the newest release.
file(STRINGS "${SOURCE_DIR}/CHANGELOG.md" sections REGEX "^## ")
list(GET sections 0 newest)
if(NOT newest MATCHES "^## ${VERSION} ")
  set(failures "${failures}\nCHANGELOG.md: the newest section is \"${newest}\", not ${VERSION}")
endif()

expect_version(docs/tavo.1 "\"tavo ([0-9]+\\.[0-9]+)\"")
expect_version(docs/tavo-view.1 "\"tavo ([0-9]+\\.[0-9]+)\"")
expect_version(README.md "tavo[_-]([0-9]+\\.[0-9]+)[_-]")

if(failures)
  message(FATAL_ERROR "The documents do not all name version ${VERSION}:${failures}")
endif()
