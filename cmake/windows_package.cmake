# The Windows release: `cpack` in a Windows build makes
# kovran-<version>-windows-x64.zip holding kovran.exe (static, no DLL beside
# it), the README as README.txt and the reference as REFERENCE.txt, with
# the CR LF line ends of Windows text, and the sample directory examples/.
set(text_files README.md README.txt docs/reference.md REFERENCE.txt)
set(windows_texts)
while(text_files)
  list(POP_FRONT text_files source text)
  file(READ ${PROJECT_SOURCE_DIR}/${source} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${CMAKE_BINARY_DIR}/${text} "${content}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
  list(APPEND windows_texts ${CMAKE_BINARY_DIR}/${text})
endwhile()

install(TARGETS kovran RUNTIME DESTINATION .)
install(FILES ${windows_texts} DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)

set(CPACK_PACKAGE_NAME kovran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kovran developers")
set(CPACK_PACKAGE_FILE_NAME kovran-${CPACK_PACKAGE_VERSION}-windows-x64)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
include(CPack)
