# What every target of ours is built with, as the interface library
# kovran_settings; kovran_target(<target>) gives it to one target.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

add_library(kovran_settings INTERFACE)
target_compile_options(kovran_settings INTERFACE -Wall -Wextra -Wpedantic)
if(KOVRAN_WERROR)
  target_compile_options(kovran_settings INTERFACE -Werror)
endif()
# g++ before 13, optimising as a Release build does, warns in its own
# string headers of copies onto themselves (-Wrestrict) and of strings in
# tables of test cases used before they are set (-Wmaybe-uninitialized),
# neither of which happens; with -Werror that stopped a Release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kovran_settings INTERFACE -Wno-restrict -Wno-maybe-uninitialized)
endif()
if(KOVRAN_SANITIZE OR KOVRAN_FUZZ)
  target_compile_options(kovran_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(kovran_settings INTERFACE -fsanitize=address,undefined)
endif()
if(WIN32)
  # One .exe that runs without DLLs beside it: libstdc++, libgcc and
  # winpthread linked in.
  target_link_options(kovran_settings INTERFACE -static)
endif()

# Hardening, as Debian's packages are built (dpkg-buildflags): stack
# protection, the C library's checked copies of its string and memory
# calls, a position-independent program, and on ELF systems relocations
# read-only once loaded; on Windows the PE flags for address randomisation
# and a non-executable stack. Each where the compiler and linker have it.
# The sanitizers check all that and more, and do not mix with the checked
# calls, so their builds go without.
set(kovran_hardened OFF)
if(KOVRAN_HARDENING AND NOT KOVRAN_SANITIZE AND NOT KOVRAN_FUZZ)
  set(kovran_hardened ON)
  check_cxx_compiler_flag(-fstack-protector-strong KOVRAN_HAS_STACK_PROTECTOR_STRONG)
  if(KOVRAN_HAS_STACK_PROTECTOR_STRONG)
    target_compile_options(kovran_settings INTERFACE -fstack-protector-strong)
    if(WIN32)
      # MinGW's stack protection lives in libssp.
      target_link_options(kovran_settings INTERFACE -fstack-protector-strong)
    endif()
  endif()
  # _FORTIFY_SOURCE needs the optimiser (glibc warns without it), so only
  # the optimised builds have it; and not where the compiler or the flags
  # given already set it, as Ubuntu's compiler and dpkg-buildflags do.
  set(CMAKE_REQUIRED_FLAGS -O2)
  check_cxx_source_compiles("#include <cstring>
#if defined(_FORTIFY_SOURCE)
#error already fortified
#endif
int main() { return 0; }" KOVRAN_FORTIFY_NOT_PREDEFINED)
  set(CMAKE_REQUIRED_FLAGS "-O2 -D_FORTIFY_SOURCE=2")
  if(WIN32 AND KOVRAN_HAS_STACK_PROTECTOR_STRONG)
    # MinGW's checked calls are in libssp too, which the option links.
    set(CMAKE_REQUIRED_LINK_OPTIONS -fstack-protector-strong)
  endif()
  check_cxx_source_compiles("#include <cstring>
int main(int argc, char** argv) { char copy[8]; std::strcpy(copy, argv[argc - 1]); return copy[0]; }"
    KOVRAN_HAS_FORTIFY_SOURCE)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(KOVRAN_FORTIFY_NOT_PREDEFINED AND KOVRAN_HAS_FORTIFY_SOURCE AND
     NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}}" MATCHES "_FORTIFY_SOURCE")
    target_compile_definitions(kovran_settings INTERFACE
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  endif()
  if(WIN32)
    foreach(flag --dynamicbase --nxcompat --high-entropy-va)
      string(MAKE_C_IDENTIFIER "KOVRAN_LINKER_HAS${flag}" has)
      check_linker_flag(CXX "-Wl,${flag}" ${has})
      if(${has})
        target_link_options(kovran_settings INTERFACE "-Wl,${flag}")
      endif()
    endforeach()
  else()
    check_linker_flag(CXX "-Wl,-z,relro,-z,now" KOVRAN_LINKER_HAS_RELRO_NOW)
    if(KOVRAN_LINKER_HAS_RELRO_NOW)
      target_link_options(kovran_settings INTERFACE "-Wl,-z,relro,-z,now")
    endif()
    check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
    if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
      message(STATUS "No position-independent program with this linker: ${pie_output}")
    endif()
  endif()
endif()

function(kovran_target target)
  target_link_libraries(${target} PRIVATE kovran_settings)
  if(kovran_hardened AND NOT WIN32)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
endfunction()
