# The whole-program tests of a cross build, and the round trip. The tests
# fork, signal and preload libfaketime, so they are programs of the build
# machine: a native build of them in <build>/native-program-tests, joined to
# this build's ctest, runs the cross-built kovran through kovran-under-test,
# a script that starts it under the toolchain's emulator. Programs that
# the tests start beside kovran, targets listed in kovran_test_helpers, get
# such a script each: <build>/<target>-under-test.
if(NOT TARGET kovran)
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(WARNING "The toolchain names no CMAKE_CROSSCOMPILING_EMULATOR: "
                  "the whole-program tests are not built")
  return()
endif()

# Each word of the emulator's command, quoted for sh; and the emulator's
# name: its last word named qemu* or wine*, else its first program.
set(emulator_words "")
set(emulator_name "")
set(first_program "")
foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
  get_filename_component(name "${word}" NAME)
  if(name MATCHES "^(qemu|wine)")
    set(emulator_name "${name}")
  elseif(NOT first_program AND NOT name STREQUAL "env" AND NOT word MATCHES "^-|=")
    set(first_program "${name}")
  endif()
  string(REPLACE "'" "'\\''" word "${word}")
  string(APPEND emulator_words " '${word}'")
endforeach()
if(NOT emulator_name)
  set(emulator_name "${first_program}")
endif()

# The tests preload the build machine's libfaketime into what they start.
# In the emulator it fakes the clock that the program's own clock calls
# reach, since qemu-user and Wine both read the time through the C library
# of the build machine; the program itself must not be handed that library
# too, or its loader complains on standard error that it cannot load it.
foreach(target kovran ${kovran_test_helpers})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/${target}-under-test
    CONTENT "#!/bin/sh
# Made by CMake: starts the cross-built ${target} under its emulator.
QEMU_UNSET_ENV=LD_PRELOAD
export QEMU_UNSET_ENV
exec${emulator_words} '$<TARGET_FILE:${target}>' \"$@\"
"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
endforeach()
set(under_test ${CMAKE_BINARY_DIR}/kovran-under-test)

include(ExternalProject)
set(native_tests ${CMAKE_BINARY_DIR}/native-program-tests)
ExternalProject_Add(kovran_native_program_tests
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${native_tests}
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DKOVRAN_PROGRAM_UNDER_TEST=${under_test}
    -DKOVRAN_PROGRAM_SYSTEM=${CMAKE_SYSTEM_NAME}
    -DKOVRAN_PROGRAM_EMULATOR=${emulator_name}
    -DKOVRAN_TEST_HELPERS_DIR=${CMAKE_BINARY_DIR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${native_tests} --target kovran_program_tests kovran
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS kovran ${kovran_test_helpers})

# The native kovran built there is the reference for the round trip: the
# same runs at the same dates must give the same bytes here.
add_test(NAME round_trip_with_native
  COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/round_trip.sh ${native_tests}/kovran ${under_test})

# Their tests join this build's ctest once they are built.
file(WRITE ${CMAKE_BINARY_DIR}/native_program_tests.cmake
  "if(EXISTS \"${native_tests}/CTestTestfile.cmake\")\n"
  "  include(\"${native_tests}/CTestTestfile.cmake\")\n"
  "else()\n"
  "  add_test(kovran_program_tests_NOT_BUILT \"${CMAKE_COMMAND}\" -E false)\n"
  "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/native_program_tests.cmake)
