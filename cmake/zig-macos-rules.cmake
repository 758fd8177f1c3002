# Loaded after CMake's Darwin rules (CMAKE_USER_MAKE_RULES_OVERRIDE_CXX in
# zig-macos.cmake): the plug-in is linked by LLVM's ld64.lld as a Mach-O bundle,
# through KIV_MACOS_LINK (cmake/zig-macos-link.sh with the target's runtime).
set(CMAKE_CXX_CREATE_SHARED_LIBRARY "${KIV_MACOS_LINK} <LINK_FLAGS> <OBJECTS> <LINK_LIBRARIES> -o <TARGET>")
set(CMAKE_CXX_CREATE_SHARED_MODULE "${CMAKE_CXX_CREATE_SHARED_LIBRARY}")
set(CMAKE_SHARED_LIBRARY_SONAME_CXX_FLAG "")
set(CMAKE_SHARED_LIBRARY_RUNTIME_CXX_FLAG "")
