# Sets SOURCE_DATE_EPOCH, the time that the Windows ZIP gives every entry, unless the builder set
# it: the time of the last commit or, in a tree without git history (an unpacked source archive),
# the date of debian/changelog's top entry, as dpkg-buildpackage dates the Debian package.
# Included by cpack with TAVO_SOURCE_DIR set to the source tree; run as a script it prints the
# time it finds: cmake -DTAVO_SOURCE_DIR=<tree> -P source_date_epoch.cmake

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  # Only the tree's own history counts, not that of a repository it was unpacked into.
  execute_process(
    COMMAND git -C "${TAVO_SOURCE_DIR}" rev-parse --show-toplevel
    RESULT_VARIABLE tavo_git_result
    OUTPUT_VARIABLE tavo_git_top
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
  if(tavo_git_result EQUAL 0)
    file(REAL_PATH "${tavo_git_top}" tavo_git_top)
    file(REAL_PATH "${TAVO_SOURCE_DIR}" tavo_source_dir)
  endif()
  if(tavo_git_result EQUAL 0 AND tavo_git_top STREQUAL tavo_source_dir)
    execute_process(
      COMMAND git -C "${TAVO_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE tavo_epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  else()
    include("${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake")
    tavo_changelog_top("${TAVO_SOURCE_DIR}/debian/changelog" tavo_version tavo_epoch)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${tavo_epoch}")
endif()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "$ENV{SOURCE_DATE_EPOCH}")
endif()
