# Cross build of the Windows console programs for x86-64 (MinGW-w64, POSIX threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Tests run the programs under wine. Its 64-bit loader starts them directly; the plain wine
# command would go through the 32-bit loader first.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ENGINE_WINE64 NAMES wine64 wine PATHS /usr/lib/wine)
  if(ENGINE_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ENGINE_WINE64})
  endif()
endif()
