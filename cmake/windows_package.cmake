# The Windows ZIP, tavo-VERSION-win64.zip (cpack): the programs, each manual page rendered as
# plain text, and the documents, the text with CR LF line ends. Two builds of one commit give the
# same bytes: no link time in the programs, and every entry dated SOURCE_DATE_EPOCH (see
# packaging/source_date_epoch.cmake), in name order, with a fixed mode and no owner.

# groff renders a page at a fixed width; -P-cbou leaves plain characters, with no overstrike or
# escape sequence for bold and underline.
find_program(GROFF_PROGRAM groff REQUIRED)
# What goes into the ZIP as made at build time, beside the build's own files.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/zip)

# Installs <target>.exe and its manual page <page> as NAME.txt (called by tavo_install_program).
function(tavo_windows_program target page)
  # ld otherwise stamps the PE header with the time of the link. strip, which cpack runs on the
  # staged copy, writes a time there too: SOURCE_DATE_EPOCH, set before it runs.
  target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
  install(TARGETS ${target} RUNTIME DESTINATION .)
  get_filename_component(name ${page} NAME_WE)
  set(rendered ${CMAKE_BINARY_DIR}/zip/${name}.lf.txt)
  set(output ${CMAKE_BINARY_DIR}/zip/${name}.txt)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${GROFF_PROGRAM} -man -Tascii -rLL=78n -P-cbou ${PROJECT_SOURCE_DIR}/${page} > ${rendered}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${rendered} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${page} ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake
    COMMENT "Rendering ${page} as text"
    VERBATIM)
  add_custom_target(${target}_man_text ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION .)
endfunction()

# Installs each of the project's text files named, with CR LF line ends, under its own name.
function(tavo_windows_documents)
  set(outputs "")
  foreach(file IN LISTS ARGN)
    set(output ${CMAKE_BINARY_DIR}/zip/${file})
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${file} -DOUTPUT=${output}
              -P ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${file} ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake
      COMMENT "Copying ${file} with CR LF line ends"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(tavo_documents ALL DEPENDS ${outputs})
  install(FILES ${outputs} DESTINATION .)
endfunction()

# cpack stages the files and packaging/windows_zip.cmake writes the ZIP.
set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/windows_zip.cmake)
set(CPACK_PACKAGE_NAME tavo)
set(CPACK_PACKAGE_VENDOR "The TAVO authors")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
file(WRITE ${CMAKE_BINARY_DIR}/cpack_project_config.cmake
  "set(TAVO_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")\n"
  "include(\"${PROJECT_SOURCE_DIR}/packaging/source_date_epoch.cmake\")\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_project_config.cmake)
include(CPack)
