# Builds Quillet for 64-bit Windows on Debian with MinGW-w64 (posix threads, so std::thread works),
# against the dependency folder scripts/windows-deps makes (it prints the folder's path last):
#
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-mingw.cmake \
#         -DQUILLET_WINDOWS_PREFIX=/var/cache/quillet/windows-<key>
#
# (or QUILLET_WINDOWS_PREFIX in the environment). ctest then runs the programs under Wine, which
# finds Qt's DLLs through WINEPATH=<folder>/bin (scripts/windows-build sets it).
if(NOT QUILLET_WINDOWS_PREFIX AND DEFINED ENV{QUILLET_WINDOWS_PREFIX})
  set(QUILLET_WINDOWS_PREFIX "$ENV{QUILLET_WINDOWS_PREFIX}")
endif()
if(NOT QUILLET_WINDOWS_PREFIX OR NOT EXISTS "${QUILLET_WINDOWS_PREFIX}/.complete")
  message(FATAL_ERROR "QUILLET_WINDOWS_PREFIX must name a complete folder of scripts/windows-deps; "
                      "got '${QUILLET_WINDOWS_PREFIX}'")
endif()
# try_compile projects and CMake's later runs see it too.
set(QUILLET_WINDOWS_PREFIX "${QUILLET_WINDOWS_PREFIX}" CACHE PATH "Windows dependency folder")
set(ENV{QUILLET_WINDOWS_PREFIX} "${QUILLET_WINDOWS_PREFIX}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLET_WINDOWS_PREFIX)

# The compilers, the search in the folder and the MinGW sysroot only (programs from the host), Qt's
# host tools and Wine as the emulator: as the folder itself was built.
set(ENV{QUILLET_DEPS_ROOT} "${QUILLET_WINDOWS_PREFIX}")
include("${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/mingw-w64.cmake")
set(CMAKE_PREFIX_PATH "${QUILLET_WINDOWS_PREFIX}")

# Static libraries: zlib's import library would make the programs need its DLL; the libxml2 and
# libcurl archives want their defines at every user (libzip's zipconf.h carries its own), and all
# of them Windows' own libraries at the link.
set(ZLIB_LIBRARY "${QUILLET_WINDOWS_PREFIX}/lib/libz.a" CACHE FILEPATH "")
set(OPENSSL_USE_STATIC_LIBS ON)
# (zlib and Windows' own libraries go last on every link line, after the static libxml2 and libzip
# that need them.)
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_INIT "-DLIBXML_STATIC -DCURL_STATICLIB")
  set(CMAKE_${lang}_STANDARD_LIBRARIES "${QUILLET_WINDOWS_PREFIX}/lib/libz.a -lws2_32 -lcrypt32 -lbcrypt -lcryptui -lkernel32 -luser32 -lgdi32 \
-lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32" CACHE STRING "Libraries every program links")
endforeach()
# The MinGW runtime inside every program: only Qt's DLLs (and their libwinpthread) go beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Programs of the build (GoogleTest's discovery, ctest) run under Wine with the folder's DLLs, fonts
# and Quillet's own Wine prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run;${QUILLET_WINDOWS_PREFIX}")
