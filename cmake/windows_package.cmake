# The Windows ZIP: tavo.exe and tavo-view.exe with the README, the licence and the manual pages
# rendered as plain text, since Windows has no man. Built with `cpack -G ZIP` into
# tavo-VERSION-win64.zip.
install(TARGETS tavo tavo-view RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
else()
  message(WARNING "No LICENSE file: the ZIP is built without the licence")
endif()

# groff renders the page at a fixed width; -P-cbou leaves plain characters, with no overstrike
# or escape sequence for bold and underline.
find_program(GROFF_PROGRAM groff)
if(GROFF_PROGRAM)
  foreach(page tavo tavo-view)
    set(text ${CMAKE_BINARY_DIR}/${page}.txt)
    add_custom_command(
      OUTPUT ${text}
      COMMAND ${GROFF_PROGRAM} -man -Tascii -rLL=78n -P-cbou ${PROJECT_SOURCE_DIR}/docs/${page}.1
              > ${text}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.1
      COMMENT "Rendering the manual page ${page}.1 as text"
      VERBATIM)
    add_custom_target(${page}_man_text ALL DEPENDS ${text})
    install(FILES ${text} DESTINATION .)
  endforeach()
else()
  message(WARNING "groff not found: the ZIP is built without the manual pages")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tavo)
set(CPACK_PACKAGE_VENDOR "The TAVO authors")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
