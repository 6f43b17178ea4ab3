# Cross build for 64-bit Windows (x86-64), the second launcher for a Windows without 32-bit
# support. Its address-space randomisation covers the whole 64-bit range.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CV_MINGW_TRIPLET x86_64-w64-mingw32)
set(CV_MINGW_LINK_FLAGS "-Wl,--high-entropy-va")
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
