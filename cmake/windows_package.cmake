# The Windows release: `cpack` in a Windows build makes
# kovran-<version>-windows-x64.zip holding kovran.exe (static, no DLL beside
# it), the README as README.txt with the CR LF line ends of Windows text,
# and the sample directory examples/.
set(readme_txt ${CMAKE_BINARY_DIR}/README.txt)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REPLACE "\r\n" "\n" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${readme_txt} "${readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)

install(TARGETS kovran RUNTIME DESTINATION .)
install(FILES ${readme_txt} DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)

set(CPACK_PACKAGE_NAME kovran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kovran developers")
set(CPACK_PACKAGE_FILE_NAME kovran-${CPACK_PACKAGE_VERSION}-windows-x64)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
include(CPack)
