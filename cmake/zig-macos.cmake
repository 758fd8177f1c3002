# Cross-compiling the plug-in for macOS 11 or later, one architecture per build
# folder, with zig's clang, macOS headers and libSystem stubs (no Apple SDK):
#   cmake -S . -B build-macos/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/zig-macos.cmake \
#         -DKIV_MACOS_CXX=<wrapper running 'zig c++ -target aarch64-macos.11.0'> \
#         -DKIV_MACOS_ARCH=arm64 -DKIV_MACOS_GLEW=<folder with include/ and lib/libGLEW.a>
# scripts/package-macos.sh makes the wrappers and GLEW and runs both builds.
# Nothing of OpenGL.framework is linked: the plug-in looks GL up at run time.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 20.0)  # Darwin 20 is macOS 11
set(CMAKE_SYSTEM_PROCESSOR ${KIV_MACOS_ARCH})
set(CMAKE_CXX_COMPILER ${KIV_MACOS_CXX})
# zig's target already names the architecture and macOS 11; no SDK to find.
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "" FORCE)
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "" FORCE)
set(CMAKE_OSX_SYSROOT "/" CACHE PATH "" FORCE)
# No run path of this machine in the binary.
set(CMAKE_SKIP_RPATH ON)

set(CMAKE_FIND_ROOT_PATH ${KIV_MACOS_GLEW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX ${CMAKE_CURRENT_LIST_DIR}/zig-macos-rules.cmake)
