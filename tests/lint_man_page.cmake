# Renders a manual page with man's warnings on and fails on any warning, so that a broken
# request or escape is caught before the page is installed.
# Usage: cmake -DMAN_PROGRAM=<man> -DMAN_PAGE=<page> -P lint_man_page.cmake

foreach(required MAN_PROGRAM MAN_PAGE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()

# A fixed width keeps line breaking, and so the warnings it may raise, the same on every terminal.
set(ENV{MANWIDTH} 80)

execute_process(
  COMMAND "${MAN_PROGRAM}" --warnings -l "${MAN_PAGE}"
  RESULT_VARIABLE result
  OUTPUT_QUIET
  ERROR_VARIABLE warnings)

if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man --warnings -l ${MAN_PAGE} exited with ${result}:\n${warnings}")
endif()
