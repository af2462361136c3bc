# Linux calls that other POSIX systems (FreeBSD, macOS) may lack, each
# KOVRAN_HAVE_<NAME> in platform/build_config.h when the system has it.
# Each has a portable fallback, taken when the check fails or when
# KOVRAN_POSIX_FALLBACKS asks for it.
include(CheckCXXSymbolExists)
include(CheckCXXSourceCompiles)

# Extended attributes in Linux's form: without them a new bulletin keeps
# none of the old one's, and no fallback stands in, so the forced fallbacks
# leave them on.
check_cxx_symbol_exists(flistxattr sys/xattr.h KOVRAN_HAVE_XATTR)

# Each call with its header and the constants it is used with.
set(kovran_linux_calls
  "copy_file_range:unistd.h"
  "sync_file_range,SYNC_FILE_RANGE_WRITE:fcntl.h"
  "fdatasync:unistd.h"
  "O_PATH:fcntl.h"
  "renameat2,RENAME_EXCHANGE:stdio.h")
foreach(call IN LISTS kovran_linux_calls)
  string(REPLACE ":" ";" call "${call}")
  list(GET call 0 symbols)
  list(GET call 1 header)
  string(REPLACE "," ";" symbols "${symbols}")
  list(GET symbols 0 name)
  string(TOUPPER "KOVRAN_HAVE_${name}" have)
  if(KOVRAN_POSIX_FALLBACKS)
    set(${have} OFF)
  else()
    set(${have} ON)
    foreach(symbol IN LISTS symbols)
      string(TOUPPER "KOVRAN_HAS_SYMBOL_${symbol}" found)
      check_cxx_symbol_exists(${symbol} ${header} ${found})
      if(NOT ${found})
        set(${have} OFF)
      endif()
    endforeach()
  endif()
endforeach()
# C++'s string.h overloads memrchr for const and other pointers, so its
# address, which check_cxx_symbol_exists takes, is ambiguous: a call it is.
if(KOVRAN_POSIX_FALLBACKS)
  set(KOVRAN_HAVE_MEMRCHR OFF)
else()
  check_cxx_source_compiles("#include <string.h>\nint main() { return memrchr(\"a\", 'a', 1) != nullptr; }"
    KOVRAN_HAVE_MEMRCHR)
endif()
