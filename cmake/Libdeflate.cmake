# libdeflate, the compressor of cvpack's levels 10 to 12 and the decompressor of the whole entries
# cvpack extract, verify and list inflate (tools/cvpack/Unpack.h), as the target cv_libdeflate. Its output
# changes from one version to the next, and cvpack must write the same media as cvpack.exe, so both
# take the version of Debian's libdeflate-dev on this machine:
#   native   that package's static library, so that cvpack carries the compressor it was built
#            and tested with, whatever libdeflate0 the machine it runs on has;
#   Windows  Debian has no MinGW build of it: that package's own source, which scripts/bootstrap
#            fetches with apt-get source (CV_LIBDEFLATE_SOURCE_DIR), compiled here: the
#            compressor, the zlib format's decompressor, and the Adler-32 and CPU checks it uses.
# Nothing of the launcher links it; the package writer and cvpack do, and so only cvpack and its tests.
if(TARGET cv_libdeflate)
  return()
endif()

execute_process(COMMAND dpkg-query -W -f=\${Version} libdeflate-dev
                OUTPUT_VARIABLE cv_libdeflate_package RESULT_VARIABLE cv_libdeflate_missing
                ERROR_QUIET)
if(cv_libdeflate_missing OR cv_libdeflate_package STREQUAL "")
  message(FATAL_ERROR "libdeflate-dev is not installed: run scripts/bootstrap")
endif()
# The upstream version, as libdeflate.h spells it: 1.14 of 1.14-1.
string(REGEX REPLACE "^([0-9]+:)?([^-]+)(-.*)?$" "\\2" cv_libdeflate_version
                     "${cv_libdeflate_package}")

# The version a libdeflate.h declares, into variable.
function(cv_libdeflate_header_version header variable)
  file(STRINGS ${header} line REGEX "^#define LIBDEFLATE_VERSION_STRING")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" version "${line}")
  set(${variable} "${version}" PARENT_SCOPE)
endfunction()

if(WIN32)
  set(CV_LIBDEFLATE_SOURCE_DIR
      ${CV_SOURCE_ROOT}/build/third-party/libdeflate_${cv_libdeflate_package} CACHE PATH
      "libdeflate's source, of the version of the native libdeflate-dev")
  set(source ${CV_LIBDEFLATE_SOURCE_DIR})
  if(NOT EXISTS ${source}/lib/deflate_compress.c)
    message(FATAL_ERROR "libdeflate's source is not in ${source}: scripts/bootstrap fetches it "
                        "(apt-get source libdeflate=${cv_libdeflate_package})")
  endif()
  cv_libdeflate_header_version(${source}/libdeflate.h version)
  if(NOT version STREQUAL cv_libdeflate_version)
    message(FATAL_ERROR "${source} holds libdeflate ${version}, the native libdeflate-dev is "
                        "${cv_libdeflate_version}: the two would write different media")
  endif()
  add_library(cv_libdeflate STATIC ${source}/lib/deflate_compress.c ${source}/lib/deflate_decompress.c
              ${source}/lib/zlib_decompress.c ${source}/lib/adler32.c
              ${source}/lib/x86/cpu_features.c ${source}/lib/utils.c)
  target_include_directories(cv_libdeflate SYSTEM PUBLIC ${source})
  # As libdeflate's own Makefile builds it (as a static library: no LIBDEFLATE_DLL). -O2 after the
  # size release's -Os: level 12 spends nearly all of create's time in here, and extract much of its.
  target_compile_options(cv_libdeflate PRIVATE -O2 -std=c99)
  target_compile_definitions(cv_libdeflate PRIVATE _ANSI_SOURCE)
else()
  find_path(CV_LIBDEFLATE_INCLUDE_DIR libdeflate.h)
  find_library(CV_LIBDEFLATE_ARCHIVE NAMES libdeflate.a)
  if(NOT CV_LIBDEFLATE_INCLUDE_DIR OR NOT CV_LIBDEFLATE_ARCHIVE)
    message(FATAL_ERROR "libdeflate.h or libdeflate.a not found: run scripts/bootstrap")
  endif()
  cv_libdeflate_header_version(${CV_LIBDEFLATE_INCLUDE_DIR}/libdeflate.h version)
  if(NOT version STREQUAL cv_libdeflate_version)
    message(FATAL_ERROR "${CV_LIBDEFLATE_INCLUDE_DIR}/libdeflate.h is libdeflate ${version}, "
                        "not the ${cv_libdeflate_version} of libdeflate-dev")
  endif()
  add_library(cv_libdeflate INTERFACE)
  target_include_directories(cv_libdeflate SYSTEM INTERFACE ${CV_LIBDEFLATE_INCLUDE_DIR})
  target_link_libraries(cv_libdeflate INTERFACE ${CV_LIBDEFLATE_ARCHIVE})
endif()
message(STATUS "libdeflate ${cv_libdeflate_version} (Debian ${cv_libdeflate_package})")
