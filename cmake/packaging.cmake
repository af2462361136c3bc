# Installation and the Debian package. Included at the very end of the
# top-level CMakeLists.txt, once the kovran target exists.
include(GNUInstallDirs)

if(KOVRAN_INSTALL_STRIP)
  # The installed program without its symbols and debug information, as
  # `cmake --install --strip` would have it; the build's own copy keeps them.
  install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)\n  set(CMAKE_INSTALL_DO_STRIP ON)\nendif()")
endif()
install(TARGETS kovran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/kovran.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The README shows these and links those by their docs/ paths.
install(FILES ${PROJECT_SOURCE_DIR}/docs/news-ascii.png ${PROJECT_SOURCE_DIR}/docs/news-ansi.png
  ${PROJECT_SOURCE_DIR}/docs/news-web.png ${PROJECT_SOURCE_DIR}/docs/news-phone.png
  ${PROJECT_SOURCE_DIR}/docs/reference.md
  ${PROJECT_SOURCE_DIR}/docs/design.md ${PROJECT_SOURCE_DIR}/docs/format.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES
  ${PROJECT_SOURCE_DIR}/contrib/kovran.crontab
  ${PROJECT_SOURCE_DIR}/contrib/kovran.service
  ${PROJECT_SOURCE_DIR}/contrib/kovran.timer
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/contrib)

if(KOVRAN_TESTS AND LIBFAKETIME)
  # The optimised program, stripped, is under 2 MB (about 0.8 MB on x86-64
  # today); a build for debugging or the sanitizers is as large as it is.
  set(kovran_installed_size_limit 0)
  if(KOVRAN_INSTALL_STRIP AND NOT KOVRAN_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
    set(kovran_installed_size_limit 2000000)
  endif()
  # Installs into a scratch prefix and checks the tree and the installed
  # program; LIBFAKETIME comes from the test set-up above, which builds the
  # whole-program tests only when it found it.
  add_test(NAME install_tree
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_tree_test.sh
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kovran> ${LIBFAKETIME}
      "$<$<BOOL:${KOVRAN_INSTALL_STRIP}>:${CMAKE_STRIP}>" ${kovran_installed_size_limit})
  set_tests_properties(install_tree PROPERTIES LABELS packaging)
endif()

# The Debian package: `cpack -G DEB` in the build directory.
set(KOVRAN_DEB_MAINTAINER "The Kovran developers <kovran@example.org>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME kovran)
# The version the program prints, "Kovran Version 1.10".
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kovran developers")
set(CPACK_PACKAGE_CONTACT "${KOVRAN_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "news bulletin keeper for BBS-style hosts")
set(CPACK_PACKAGE_DESCRIPTION [=[
Kovran keeps a news bulletin for a host that shows text screens to its
callers, such as a bulletin board system: an ASCII bulletin in code page 437
with line-drawing frames, and the same bulletin coloured with ANSI escape
sequences.

A posting run puts a new article on top of both; every run carries the older
articles over until they are older than the configured number of days. It is
meant to be run by hand or nightly from cron or a systemd timer.]=])
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
  # A package for another machine, such as the arm64 one for a Raspberry Pi:
  # dpkg-shlibdeps knows only this machine's libraries, so the package names
  # those the cross compiler links against, at the versions of its C library
  # and compiler (the target's packages of them come from the same sources).
  set(deb_architecture_of_aarch64 arm64)
  set(deb_architecture_of_armv7l armhf)
  set(deb_architecture_of_x86_64 amd64)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_architecture_of_${CMAKE_SYSTEM_PROCESSOR}})
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  find_file(KOVRAN_TARGET_FEATURES_H features.h REQUIRED)
  file(STRINGS ${KOVRAN_TARGET_FEATURES_H} glibc REGEX "^#define[ \t]+__GLIBC(_MINOR)?__[ \t]")
  string(REGEX REPLACE ".*__GLIBC__[ \t]+([0-9]+).*__GLIBC_MINOR__[ \t]+([0-9]+).*" "\\1.\\2"
    glibc "${glibc}")
  string(REGEX MATCH "^[0-9]+" gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= ${glibc}), libgcc-s1 (>= 3.0), libstdc++6 (>= ${gcc_major})")
endif()
# Debian wants the manual page and the changelog compressed, and the licence
# as the copyright file; debian_docs.cmake does that in the staging tree, so
# that `cmake --install` still puts the plain files in place.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_docs.cmake)
set(CPACK_KOVRAN_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_KOVRAN_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_KOVRAN_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_KOVRAN_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_KOVRAN_STRIP ${CMAKE_STRIP})
include(CPack)
