# Cross build for 64-bit Windows (x86-64), the second launcher for a Windows without 32-bit support,
# with the -posix MinGW-w64 compilers (the -win32 ones lack std::mutex, which GoogleTest needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One file that runs from a CD: no MinGW runtime DLLs beside it. Windows has no zlib1.dll, and one
# lying beside the program would be loaded before any of our code runs: find_package(ZLIB) must
# take the archive libz.a, not the import library libz.dll.a that it prefers otherwise (a library
# given by its full path ignores -static).
set(ZLIB_USE_STATIC_LIBS ON)
# Address-space randomisation over the whole 64-bit range, no-execute data and terminal-server
# awareness, said explicitly rather than left to the linker's defaults.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--dynamicbase,--high-entropy-va,--nxcompat,--tsaware")
