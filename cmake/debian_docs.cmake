# Run by cpack in the staging tree, before the .deb is made. Debian wants the
# manual page and the changelog compressed, the licence as its copyright file
# only, and no build notes in the binary; `cmake --install` keeps the plain
# files.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/${CPACK_KOVRAN_DOCDIR}")

# -9 is what Debian asks for; -n leaves out the name and time stamp, so that
# the same sources give the same bytes.
function(kovran_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${status}")
  endif()
endfunction()

kovran_gzip("${root}/${CPACK_KOVRAN_MANDIR}/man1/kovran.1")

# The changelog's newest entry names the package's version; a version bump
# that forgets it would ship a changelog that says otherwise.
file(STRINGS "${CPACK_KOVRAN_SOURCE_DIR}/cmake/debian/changelog" newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^kovran \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins with \"${newest}\", not an entry for kovran ${CPACK_PACKAGE_VERSION}")
endif()
configure_file("${CPACK_KOVRAN_SOURCE_DIR}/cmake/debian/changelog" "${doc}/changelog" COPYONLY)
kovran_gzip("${doc}/changelog")

# The copyright file in Debian's machine-readable format, made from LICENSE
# so that the two cannot differ. Debian calls the MIT licence "Expat".
file(READ "${CPACK_KOVRAN_SOURCE_DIR}/LICENSE" license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line followed by the licence text")
endif()
set(holder "${CMAKE_MATCH_1}")
set(text "${CMAKE_MATCH_2}")
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
file(WRITE "${doc}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: kovran\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  " ${text}\n")
file(REMOVE "${doc}/LICENSE")

# What dh_strip removes beyond cpack's plain strip: the compiler's
# identification, which only says what built the binary.
execute_process(
  COMMAND "${CPACK_KOVRAN_STRIP}" --remove-section=.comment --remove-section=.note "${root}/${CPACK_KOVRAN_BINDIR}/kovran"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "strip ${root}/${CPACK_KOVRAN_BINDIR}/kovran failed: ${status}")
endif()
