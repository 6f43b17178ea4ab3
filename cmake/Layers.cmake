# The layers, from the bottom: src/base, src/os, src/core, then src/ui and src/packwriter (the
# package writer, which the launcher never needs), and the programs on top. A layer's headers are
# included as "<layer>/Name.h" through an include root of its own, a folder of the build tree that
# holds nothing but a link to the layer's folder. A target sees the roots of its own layer and of
# the layers it links, so a header of a layer above fails to compile.
# scripts/check-layers says the same of the sources themselves.
#   cv_layer(target layer [folder])   folder (from the tree's root) defaults to src/<layer>
# The tree's root is this file's parent, so that a build of its own (tests/fuzz) can add the layers.
get_filename_component(CV_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
function(cv_layer target layer)
  set(folder ${CV_SOURCE_ROOT}/src/${layer})
  if(ARGC GREATER 2)
    set(folder ${CV_SOURCE_ROOT}/${ARGV2})
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  if(NOT EXISTS ${root}/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/${layer} SYMBOLIC)
  endif()
  # A program's headers are its own: nothing links a program.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
