# Cross build for 32-bit Windows (i686), the product.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CV_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
