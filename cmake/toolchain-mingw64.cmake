# Cross-compiling for Windows x86-64 with Debian's MinGW-w64 (POSIX threads); test programs run
# under wine64. The cross-built libraries (QPDF, libjpeg-turbo, ...) live in WIN_PREFIX, which
# scripts/windows fills and passes in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(OSTREVANE_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER   ${OSTREVANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OSTREVANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER  ${OSTREVANE_MINGW}-windres)

if(NOT DEFINED WIN_PREFIX)
  if(DEFINED ENV{WIN_PREFIX})
    set(WIN_PREFIX "$ENV{WIN_PREFIX}")
  else()
    message(FATAL_ERROR "WIN_PREFIX (the cross-built libraries) is not set; scripts/windows sets it")
  endif()
endif()
set(WIN_PREFIX "${WIN_PREFIX}" CACHE PATH "Install prefix of the cross-built Windows libraries")

# Headers, libraries and packages only from the MinGW sysroot and WIN_PREFIX; programs (moc,
# the host's tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${OSTREVANE_MINGW} ${WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives first (libz.a over libz.dll.a), so that a program needs no DLL beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a .lib)

# pkg-config sees only the Windows .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${WIN_PREFIX}/lib/pkgconfig:/usr/${OSTREVANE_MINGW}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs carry libgcc, libstdc++ and winpthread inside. A build of shared libraries (Qt) sets
# OSTREVANE_MINGW_SHARED_RUNTIME to keep the MinGW runtime DLLs instead.
if(NOT OSTREVANE_MINGW_SHARED_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

# ctest and gtest_discover_tests run the .exe files through wine64.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
