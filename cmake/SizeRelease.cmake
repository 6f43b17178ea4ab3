# The Windows release build is built for size: the launcher is copied onto every medium and read
# from it at every start. Each function and object gets a section of its own, so the linker drops
# whatever nothing reaches; -Os comes after CMake's own -O3 and so wins.
if(WIN32)
  add_compile_options($<$<CONFIG:Release>:-Os> $<$<CONFIG:Release>:-ffunction-sections>
                      $<$<CONFIG:Release>:-fdata-sections>)
  add_link_options($<$<CONFIG:Release>:-Wl,--gc-sections>)
endif()

# The programs that ship are stripped of their symbols in a release build; the link map
# (build/win/maps/<target>.map, read by scripts/size-report) says what takes their room.
function(cv_release_strip target)
  if(WIN32)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/maps)
    target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-s>
                        $<$<CONFIG:Release>:-Wl,-Map=${CMAKE_BINARY_DIR}/maps/${target}.map>)
  endif()
endfunction()
