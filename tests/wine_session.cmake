# Included by ctest in the Windows build before it lists the test programs, so before any of them
# runs under Wine: makes the build's Wine prefix once, then starts the one Wine session that the
# listings and every test of the run share. tests/CMakeLists.txt sets the variables:
#   TAVO_WINE_RUN        the Wine loader, behind `cmake -E env` with the build's Wine settings
#   TAVO_WINESERVER_RUN  the Wine server, the same way
#   TAVO_WINE_PREFIX     the prefix those settings name
#
# Left to the tests, the first Wine processes of a run would build a new prefix together, and a
# process that finds no session running starts one, whose server and services inherit its
# standard error: ctest waits for that test until the session ends. Debian's server ends a
# session two seconds after its last program, so a pause between two tests would start a new
# session, booted by the next test.

# How long a session waits for its next program: longer than any pause between two tests, short
# enough that a session left after the run ends soon.
set(TAVO_WINE_SESSION_SECONDS 30)
# Making the prefix takes about 10 s on an idle machine; the limit only catches a hang.
set(TAVO_WINE_SETUP_TIMEOUT 600)

function(tavo_wine_step what)
  execute_process(COMMAND ${ARGN}
    OUTPUT_FILE ${TAVO_WINE_PREFIX}.log ERROR_FILE ${TAVO_WINE_PREFIX}.log
    TIMEOUT ${TAVO_WINE_SETUP_TIMEOUT}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Wine: ${what} failed (${status}); see ${TAVO_WINE_PREFIX}.log")
  endif()
endfunction()

function(tavo_start_wine_session)
  # Written once wineboot has made the prefix and the session that made it has ended, so that
  # everything is on disk: a prefix without it is left over from an interrupted run.
  set(made ${TAVO_WINE_PREFIX}/.tavo-prefix-made)
  # Signal 0 only asks whether a server runs for the prefix.
  execute_process(COMMAND ${TAVO_WINESERVER_RUN} -k0 RESULT_VARIABLE server_status
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT EXISTS ${made})
    if(server_status EQUAL 0)
      execute_process(COMMAND ${TAVO_WINESERVER_RUN} -k OUTPUT_QUIET ERROR_QUIET)
      tavo_wine_step("waiting for the end of the session on a partial prefix"
                     ${TAVO_WINESERVER_RUN} -w)
    endif()
    file(REMOVE_RECURSE ${TAVO_WINE_PREFIX})
    tavo_wine_step("making the prefix ${TAVO_WINE_PREFIX}" ${TAVO_WINE_RUN} wineboot --init)
    tavo_wine_step("waiting for the end of the session that made the prefix"
                   ${TAVO_WINESERVER_RUN} -w)
    file(TOUCH ${made})
    set(server_status 1)
  endif()
  # A session already running for this prefix, from another ctest run or a program run by hand
  # with the same settings, is joined as it is.
  if(NOT server_status EQUAL 0)
    tavo_wine_step("starting the server" ${TAVO_WINESERVER_RUN} -p${TAVO_WINE_SESSION_SECONDS})
    # A program that does nothing boots the session, so that its services keep the log open
    # rather than a test's output.
    tavo_wine_step("booting the session" ${TAVO_WINE_RUN} cmd /c exit)
  endif()
endfunction()

tavo_start_wine_session()
