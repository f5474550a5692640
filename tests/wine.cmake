# The Windows test suite under Wine: every test program runs in a Wine prefix of the build's own,
# with Wine's messages off and no .NET or Gecko installer, and ctest makes that prefix and starts
# the Wine session they share before it lists their tests (wine_session.cmake).
if(NOT TAVO_WINE)
  message(FATAL_ERROR "The Windows test suite runs under Wine: install wine64")
endif()
get_filename_component(wine_directory ${TAVO_WINE} DIRECTORY)
find_program(TAVO_WINESERVER wineserver HINTS ${wine_directory} NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(TAVO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(wine_settings ${CMAKE_COMMAND} -E env WINEPREFIX=${TAVO_WINE_PREFIX} WINEDEBUG=-all
                  WINEDLLOVERRIDES=mscoree,mshtml=)
# Taken by the test programs defined after this, and so by their listings and their tests: each
# runs through wine_run.sh, which runs it once more when Wine ended it silently as it started.
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_settings} ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh
    ${TAVO_WINE})

set(TAVO_WINE_RUN ${CMAKE_CROSSCOMPILING_EMULATOR})
set(TAVO_WINESERVER_RUN ${wine_settings} ${TAVO_WINESERVER})
set(wine_session_include ${CMAKE_CURRENT_BINARY_DIR}/wine_session_include.cmake)
file(CONFIGURE OUTPUT ${wine_session_include} @ONLY CONTENT [[
set(TAVO_WINE_RUN "@TAVO_WINE_RUN@")
set(TAVO_WINESERVER_RUN "@TAVO_WINESERVER_RUN@")
set(TAVO_WINE_PREFIX "@TAVO_WINE_PREFIX@")
include("@CMAKE_CURRENT_LIST_DIR@/wine_session.cmake")
]])
# First among the files ctest includes, before gtest_discover_tests adds the listings.
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${wine_session_include})
