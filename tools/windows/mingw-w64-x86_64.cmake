# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, which Qt's std::thread
# use needs). Used both for building Qt itself and for building the game against that Qt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Only the MinGW sysroot (and the Windows Qt, when given) may supply headers, libraries and CMake
# packages: the host's /usr/include otherwise leaks Vulkan, OpenSSL and ICU into the Windows build.
# Programs still come from the host (moc, rcc and the compilers run here).
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(SORVIKA_WINDOWS_QT)
    list(APPEND CMAKE_FIND_ROOT_PATH "${SORVIKA_WINDOWS_QT}")
    list(APPEND CMAKE_PREFIX_PATH "${SORVIKA_WINDOWS_QT}")
endif()
# libxml2, built for Windows by libxml2.sh, is found the same way.
if(SORVIKA_WINDOWS_LIBXML2)
    list(APPEND CMAKE_FIND_ROOT_PATH "${SORVIKA_WINDOWS_LIBXML2}")
    list(APPEND CMAKE_PREFIX_PATH "${SORVIKA_WINDOWS_LIBXML2}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SORVIKA_WINDOWS_QT SORVIKA_WINDOWS_LIBXML2)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
