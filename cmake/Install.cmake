# Installation and the Debian package.
#   bin/ffglhost                  the host tool (when the tools are built)
#   lib/ffgl/KivLumivane.so       the plug-in, in the prefix's FFGL plug-in folder;
#                                 -DKIV_FFGL_INSTALL_DIR=... puts it elsewhere
#                                 (relative to the prefix, or absolute)
# `cpack` in the build folder makes the .deb (prefix /usr).
include(GNUInstallDirs)
# Installing and packaging need only the plug-in and ffglhost, not every test:
# build those two (or everything) before `cmake --install` or `cpack`.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(KIV_FFGL_INSTALL_DIR "lib/ffgl" CACHE STRING "Folder of the installed FFGL plug-in (relative to the prefix, or absolute)")

# A Windows DLL counts as a runtime file, a Linux .so as a library.
install(TARGETS KivLumivane LIBRARY DESTINATION ${KIV_FFGL_INSTALL_DIR} RUNTIME DESTINATION ${KIV_FFGL_INSTALL_DIR})
if(KIV_BUILD_TOOLS)
  install(TARGETS ffglhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(NOT (UNIX AND NOT APPLE))
  return()  # the Debian package is made on Linux only
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kiv-lumivane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kiv Lumivane FFGL 2.x video effect and the ffglhost tool")
set(CPACK_PACKAGE_DESCRIPTION "Kiv Lumivane: hue bars and scan-lines over the person in the picture, as an FFGL 2.x\n plug-in for VJ hosts, with ffglhost to inspect, render, measure and preview it.")
set(CPACK_PACKAGE_CONTACT "Kiv Lumivane developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Rendering without a GPU or display needs Mesa's EGL and software driver;
# videos and cameras need ffmpeg.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libegl-mesa0, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
include(CPack)
