# Native Debug builds run every test under AddressSanitizer and UndefinedBehaviorSanitizer.
if(NOT WIN32 AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
