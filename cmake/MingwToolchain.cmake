# What the two MinGW-w64 toolchain files share; each sets CV_MINGW_TRIPLET (and its processor)
# and includes this. The -posix compilers, because the -win32 ones lack std::mutex, which
# GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${CV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CV_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${CV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One file that runs from a CD: no MinGW runtime DLLs beside it. Windows has no zlib1.dll, and one
# lying beside the program would be loaded before any of our code runs: find_package(ZLIB) must
# take the archive libz.a, not the import library libz.dll.a that it prefers otherwise (a library
# given by its full path ignores -static).
set(ZLIB_USE_STATIC_LIBS ON)
# Address-space randomisation, no-execute data and terminal-server awareness, said explicitly
# rather than left to the linker's defaults (CV_MINGW_LINK_FLAGS adds what one machine needs).
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--dynamicbase,--nxcompat,--tsaware ${CV_MINGW_LINK_FLAGS}")
