# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, so std::thread works).
# The dependency prefix that scripts/windows-deps builds is named by the environment variable
# QUILLET_DEPS_ROOT (an environment variable, so that try_compile sees it too); the script builds the
# prefix's own parts with this file as well.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")

# Libraries, headers and CMake packages come from the prefix and the MinGW sysroot only, never from
# the Linux host; programs (perl, Qt's moc, rcc and uic) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(DEFINED ENV{QUILLET_DEPS_ROOT} AND NOT "$ENV{QUILLET_DEPS_ROOT}" STREQUAL "")
  list(PREPEND CMAKE_FIND_ROOT_PATH "$ENV{QUILLET_DEPS_ROOT}")
  # pkg-config would otherwise answer with the host's Linux libraries.
  set(ENV{PKG_CONFIG_LIBDIR} "$ENV{QUILLET_DEPS_ROOT}/lib/pkgconfig:$ENV{QUILLET_DEPS_ROOT}/share/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Windows Qt runs Debian's Linux Qt tools of the same version.
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "Qt of the build machine, for moc, rcc and uic")
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake packages of the build machine's Qt")
endif()

# Test programs (gtest_discover_tests, ctest) run under Wine; WINEPATH must then name the prefix's bin.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
