# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads flavour, whose libstdc++
# has std::thread). Everything of the toolchain is linked statically, so the executable needs only the
# system's DLLs and the web engine's loader.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The wide (W) forms of the Windows API throughout: what -municode predefines when compiling. Its other
# half, the wide start-up code, goes on the executables that define wmain or wWinMain; CMake links with
# the compile flags too, so it cannot sit here without breaking every plain main().
set(CMAKE_C_FLAGS_INIT "-DUNICODE -D_UNICODE")
# GCC 12 at -O3 warns falsely inside the standard library: of overlapping copies in std::string
# concatenation (its bug 105651) and of uninitialised members of a moved std::variant.
set(CMAKE_CXX_FLAGS_INIT "-DUNICODE -D_UNICODE -Wno-restrict -Wno-maybe-uninitialized")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
