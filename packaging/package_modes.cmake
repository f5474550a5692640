# Run by cpack on the staging folder before it builds the package. The folders that installing
# creates take their mode from the builder's umask (under umask 077, dpkg would create an
# unreadable /usr/share/doc/tavo); every one of them gets rwxr-xr-x here. Files already get
# explicit modes from install(). The umask still reaches the modes that cpack records for the
# three members of the .deb itself, so byte-identical packages need the same umask.
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "CPACK_TEMPORARY_DIRECTORY is not the staging folder: \"${CPACK_TEMPORARY_DIRECTORY}\"")
endif()
file(GLOB_RECURSE tavo_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS tavo_staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
