# Cross build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix: the posix
# thread model, so std::thread and std::mutex work). The executables are linked statically (libgcc,
# libstdc++, winpthreads), so they run on Windows and under Wine without any DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KV_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KV_MINGW_TRIPLET}-windres)

# Libraries and packages come from the target's own root only; tools run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# GCC 12 warns wrongly of overlapping copies inside std::string's operator+ once it inlines at -O2 and
# above (GCC bug 105651); with warnings as errors that would stop the optimised build.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# Tests of the Windows executables run under Wine (the test preset gives it a prefix of its own).
find_program(KV_WINE_PROGRAM NAMES wine wine64 wine-stable)
if(KV_WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KV_WINE_PROGRAM})
endif()
