# Installation and the Debian packages, in two components:
#   plugin    lib/ffgl/KivLumivane.so   the plug-in, in the prefix's FFGL plug-in
#                                       folder; -DKIV_FFGL_INSTALL_DIR=... puts it
#                                       elsewhere (relative to the prefix, or absolute)
#   ffglhost  bin/ffglhost              the host tool, with its manual page
# Each installs its licence (share/doc/<package>/copyright) and Debian changelog.
#   cmake --install build --component plugin --prefix ~/.local   the plug-in for one user
#   cpack in the build folder            the two .deb packages (prefix /usr):
#                                        kiv-lumivane (plug-in) and ffglhost (tool)
include(GNUInstallDirs)
# Installing and packaging need only the plug-in and ffglhost, not every test:
# build those two (or everything) before `cmake --install` or `cpack`.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(KIV_FFGL_INSTALL_DIR "lib/ffgl" CACHE STRING "Folder of the installed FFGL plug-in (relative to the prefix, or absolute)")
set(KIV_MAINTAINER "The Kiv Lumivane developers <kiv-lumivane@example.org>" CACHE STRING
    "Maintainer of the Debian packages: name <address>")
set(KIV_PACKAGE_PLUGIN kiv-lumivane)
set(KIV_PACKAGE_TOOL ffglhost)
set(KIV_DEBIAN_REVISION 1)

# A Windows DLL counts as a runtime file, a Linux .so as a library.
install(TARGETS KivLumivane LIBRARY DESTINATION ${KIV_FFGL_INSTALL_DIR} COMPONENT plugin
                            RUNTIME DESTINATION ${KIV_FFGL_INSTALL_DIR} COMPONENT plugin)
if(KIV_BUILD_TOOLS)
  install(TARGETS ffglhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ffglhost)
endif()

if(NOT (UNIX AND NOT APPLE))
  return()  # the Debian packages and the manual page are made on Linux only
endif()

# --- Licence and changelog of each package ------------------------------------
# The copyright file in Debian's machine-readable format, its licence text
# taken from LICENSE so that the two never differ.
set(KIV_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${licence}")
set(KIV_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" licence_body "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_body "${licence_body}")
string(REGEX REPLACE "\n" "\n " licence_body "${licence_body}")
set(KIV_DEP5_LICENSE "License: Expat\n ${licence_body}\n")
# Both contain GLEW, linked statically with its symbols hidden so that the
# plug-in never shares a GL loader with its host; ffglhost also contains Dear
# ImGui (Debian's libimgui-dev is a static library).
set(KIV_COPYRIGHT_GLEW
    "GLEW, linked statically from Debian's libglew-dev with its symbols hidden:\n Modified BSD, MIT and Khronos licences; see /usr/share/doc/libglew-dev/copyright.\n")
set(KIV_COPYRIGHT_COMMENT_plugin "Comment: KivLumivane.so contains ${KIV_COPYRIGHT_GLEW}")
set(KIV_COPYRIGHT_COMMENT_ffglhost
    "Comment: ffglhost contains Dear ImGui, linked statically from Debian's libimgui-dev:\n Copyright 2014-2021 Omar Cornut, under the same Expat (MIT) licence;\n see /usr/share/doc/libimgui-dev/copyright.\n .\n It also contains ${KIV_COPYRIGHT_GLEW}")
find_program(KIV_GZIP gzip REQUIRED)
find_program(KIV_HELP2MAN help2man)
set(KIV_DEBIAN_CHANGELOG ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
foreach(component plugin ffglhost)
  if(component STREQUAL "plugin")
    set(package ${KIV_PACKAGE_PLUGIN})
  else()
    set(package ${KIV_PACKAGE_TOOL})
    if(NOT KIV_BUILD_TOOLS)
      continue()
    endif()
  endif()
  set(dir ${KIV_PACKAGE_FILES}/${package})
  file(WRITE ${dir}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: Kiv Lumivane\n"
       "Upstream-Contact: ${KIV_MAINTAINER}\n"
       "${KIV_COPYRIGHT_COMMENT_${component}}"
       "\nFiles: *\nCopyright: ${KIV_COPYRIGHT_HOLDER}\n${KIV_DEP5_LICENSE}")
  # The changelog names the package of each copy.
  add_custom_command(OUTPUT ${dir}/changelog.Debian.gz
    COMMAND sed "1,/^[^ ]/s/^kiv-lumivane /${package} /" ${KIV_DEBIAN_CHANGELOG} > ${dir}/changelog.Debian
    COMMAND ${KIV_GZIP} -9nf ${dir}/changelog.Debian
    DEPENDS ${KIV_DEBIAN_CHANGELOG}
    COMMENT "Debian changelog of ${package}")
  list(APPEND KIV_PACKAGE_OUTPUTS ${dir}/changelog.Debian.gz)
  install(FILES ${dir}/copyright ${dir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  file(WRITE ${dir}/lintian-overrides
       "# GLEW is linked statically with hidden symbols on purpose: a plug-in must not\n"
       "# bind to its host's GL loader, nor the host to a plug-in's.\n"
       "${package}: embedded-library glew [*]\n")
  install(FILES ${dir}/lintian-overrides RENAME ${package}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT ${component})
endforeach()

# The manual page of ffglhost, made from its --help and --version.
if(KIV_BUILD_TOOLS AND NOT CMAKE_CROSSCOMPILING)
  if(KIV_HELP2MAN)
    set(man ${KIV_PACKAGE_FILES}/ffglhost.1)
    add_custom_command(OUTPUT ${man}.gz
      COMMAND ${KIV_HELP2MAN} --no-info --section=1 --name "run an FFGL 2.x video effect plug-in headless"
              --include=${CMAKE_SOURCE_DIR}/cmake/ffglhost.h2m --output=${man} $<TARGET_FILE:ffglhost>
      COMMAND ${KIV_GZIP} -9nf ${man}
      DEPENDS ffglhost ${CMAKE_SOURCE_DIR}/cmake/ffglhost.h2m
      COMMENT "Manual page of ffglhost")
    list(APPEND KIV_PACKAGE_OUTPUTS ${man}.gz)
    install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ffglhost)
  else()
    message(WARNING "help2man is missing, so ffglhost is installed without its manual page (scripts/install-deps.sh installs it)")
  endif()
endif()
# Made with every build, so that `cmake --install` finds them; a sanitizer or
# fuzzing build is never installed.
if(KIV_SANITIZE OR KIV_FUZZ)
  add_custom_target(package_files DEPENDS ${KIV_PACKAGE_OUTPUTS})
else()
  add_custom_target(package_files ALL DEPENDS ${KIV_PACKAGE_OUTPUTS})
endif()

# --- The Debian packages --------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL plugin)
if(KIV_BUILD_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL ffglhost)
endif()
set(CPACK_PACKAGE_NAME ${KIV_PACKAGE_PLUGIN})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KIV_DEBIAN_REVISION})
set(CPACK_PACKAGE_CONTACT "${KIV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KIV_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME ${KIV_PACKAGE_PLUGIN})
set(CPACK_DEBIAN_PLUGIN_DESCRIPTION "FFGL 2.x video effect: hue bars and scan-lines over the performer
Kiv Lumivane is an FFGL 2.x effect plug-in for VJ hosts: hue bars and
scan-lines flicker over the person in the picture, and pieces of the effect
can break off the moving performer.
.
The plug-in is installed in /usr/lib/ffgl; ffglhost (a package of its own)
shows its info and renders frames through it without a GPU.")
set(CPACK_DEBIAN_PLUGIN_PACKAGE_SUGGESTS ${KIV_PACKAGE_TOOL})

set(CPACK_DEBIAN_FFGLHOST_PACKAGE_NAME ${KIV_PACKAGE_TOOL})
set(CPACK_DEBIAN_FFGLHOST_DESCRIPTION "headless host for FFGL 2.x video effect plug-ins
ffglhost loads an FFGL 2.x effect plug-in without a window and drives it as
a VJ host would: it shows the plug-in's info and parameters, renders frames
of a built-in clip, PNG files or a video through it, measures its speed,
checks that it leaves the GL state as it found it, and shows it live in a
preview window with a control panel.")
# Rendering without a GPU or display needs Mesa's EGL and software driver;
# videos and cameras need ffmpeg.
set(CPACK_DEBIAN_FFGLHOST_PACKAGE_RECOMMENDS "libegl-mesa0, libgl1-mesa-dri")
set(CPACK_DEBIAN_FFGLHOST_PACKAGE_SUGGESTS "ffmpeg, ${KIV_PACKAGE_PLUGIN}")
include(CPack)
