# libdeflate, the compressor of cvpack's levels 10 to 12 and the decompressor of the whole entries
# cvpack extract, verify and list inflate (tools/cvpack/Unpack.h), as the target cv_libdeflate. Its output
# changes from one version to the next, and cvpack must write the same media as cvpack.exe, so both
# compile the source of the version of Debian's libdeflate-dev on this machine, which
# scripts/bootstrap fetches with apt-get source (CV_LIBDEFLATE_SOURCE_DIR): the compressor, the zlib
# format's decompressor, and the Adler-32 and CPU checks it uses. Debian has no MinGW build of it,
# and native cvpack carries the same code statically, whatever libdeflate0 the machine it runs on has.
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

# The decompressor is made to refuse every stream zlib refuses (libdeflate-zlib-verdicts.patch),
# so that a whole entry is judged as the launcher judges it. The patched copy lives in the build
# tree and is made again whenever the patch changes.
set(patch ${CMAKE_CURRENT_LIST_DIR}/libdeflate-zlib-verdicts.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch})
file(SHA256 ${patch} patch_hash)
set(patched ${CMAKE_BINARY_DIR}/third-party/libdeflate-${cv_libdeflate_package})
if(NOT EXISTS ${patched}/patched-${patch_hash})
  file(REMOVE_RECURSE ${patched})
  file(COPY ${source}/lib ${source}/common_defs.h ${source}/libdeflate.h DESTINATION ${patched})
  find_program(CV_PATCH patch REQUIRED)
  execute_process(COMMAND ${CV_PATCH} -p1 --quiet --forward -i ${patch} WORKING_DIRECTORY ${patched}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "libdeflate-zlib-verdicts.patch does not apply to ${source}: ${output}")
  endif()
  file(TOUCH ${patched}/patched-${patch_hash})
endif()

add_library(cv_libdeflate STATIC ${patched}/lib/deflate_compress.c
            ${patched}/lib/deflate_decompress.c ${patched}/lib/zlib_decompress.c
            ${patched}/lib/adler32.c ${patched}/lib/x86/cpu_features.c ${patched}/lib/utils.c)
target_include_directories(cv_libdeflate SYSTEM PUBLIC ${patched})
# As libdeflate's own Makefile builds it (as a static library: no LIBDEFLATE_DLL). -O2 after the
# size release's -Os: level 12 spends nearly all of create's time in here, and extract much of its.
target_compile_options(cv_libdeflate PRIVATE -O2 -std=c99)
if(WIN32)
  target_compile_definitions(cv_libdeflate PRIVATE _ANSI_SOURCE)
else()
  set_target_properties(cv_libdeflate PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
message(STATUS "libdeflate ${cv_libdeflate_version} (Debian ${cv_libdeflate_package})")
