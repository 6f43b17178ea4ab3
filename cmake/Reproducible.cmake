# Two builds of one commit give the same bytes wherever they are made: no time stamp in the PE
# header, and no path of the source or build folder in what the compiler writes (file names in
# debug information and in __FILE__). scripts/check-reproducible proves it on setup.exe and
# cvpack.exe.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# The version resources of the Windows programs include the generated Version.h.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${CMAKE_BINARY_DIR}/generated/Version.h @ONLY)
set(CV_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
