# The layers of src/, from the bottom: base, os, core, ui, and the programs on top. A layer's
# headers are included as "<layer>/Name.h" through an include root of its own, a folder of the
# build tree that holds nothing but a link to src/<layer>. A target sees the roots of its own layer
# and of the layers it links, so a header of a layer above fails to compile.
# scripts/check-layers says the same of the sources themselves.
function(cv_layer target layer)
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  if(NOT EXISTS ${root}/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  endif()
  # A program's headers are its own: nothing links a program.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
