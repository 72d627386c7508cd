# Cross build for 32-bit Windows with Debian's mingw-w64 (the users' client library is a 32-bit DLL).
# The posix thread model is named on purpose: with the default win32 model std::thread and std::mutex
# do not compile.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(mingw_triplet i686-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# HALVORIS_WINDOWS_PREFIX: where the dependencies cross-built from Debian's sources are installed
# (scripts/windows.sh builds them); try_compile projects see it through the environment.
if(NOT HALVORIS_WINDOWS_PREFIX)
  set(HALVORIS_WINDOWS_PREFIX "$ENV{HALVORIS_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${HALVORIS_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static runtime: the programs need no DLL that Windows does not have.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine, also to list their tests at build time, through a wrapper that
# tells Wine's own crashes apart from the program's.
find_program(HALVORIS_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# GCC 12 reports a false overlap in std::string's operator+ when it inlines it for 32-bit targets
# (GCC bug 105329); nothing of ours is behind it.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
