# Run by cpack (the External generator) once the files are staged: writes the Windows ZIP with
# Info-ZIP's zip, which stores nothing of the builder. Every entry is dated SOURCE_DATE_EPOCH,
# as UTC, with no extra field (no owner, no access or creation time), and has a mode set here
# instead of one from the umask; the entries come in name order, not in the order the folder
# lists them in.

find_program(TAVO_ZIP_PROGRAM zip REQUIRED)
find_program(TAVO_TOUCH_PROGRAM touch REQUIRED)
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "CPACK_TEMPORARY_DIRECTORY is not the staging folder: \"${CPACK_TEMPORARY_DIRECTORY}\"")
endif()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\", not a time in seconds")
endif()

# The entries sit in a folder of the package's name, the staging folder itself.
get_filename_component(stage "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)

file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/${top}/*")
list(SORT entries)
foreach(entry IN LISTS entries)
  if(entry MATCHES "\\.exe$")
    file(CHMOD "${stage}/${entry}" PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${stage}/${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  execute_process(COMMAND "${TAVO_TOUCH_PROGRAM}" -d "@$ENV{SOURCE_DATE_EPOCH}" "${stage}/${entry}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# zip writes the local time of day into each entry: UTC here, whatever the builder's zone.
set(ENV{TZ} UTC0)
set(archive "${stage}/${top}.zip")
execute_process(
  COMMAND "${TAVO_ZIP_PROGRAM}" -X -D -9 -q "${archive}" ${entries}
  WORKING_DIRECTORY "${stage}"
  COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES "${archive}")
