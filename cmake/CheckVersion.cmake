# Checks that the built programs carry the release version of CMakeLists.txt:
# `ffglhost --version` prints "ffglhost <version>", and the plug-in's info
# record answers its major and minor number.
#   cmake -DFFGLHOST=... -DPLUGIN=... -DVERSION=x.y.z -P CheckVersion.cmake
foreach(var FFGLHOST PLUGIN VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckVersion.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND ${FFGLHOST} --version RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out STREQUAL "ffglhost ${VERSION}\n")
  message(FATAL_ERROR "'ffglhost --version' gave exit code ${code} and '${out}' (${err}); expected 'ffglhost ${VERSION}'")
endif()

execute_process(COMMAND ${FFGLHOST} info ${PLUGIN} --json RESULT_VARIABLE code OUTPUT_VARIABLE json ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "'ffglhost info ${PLUGIN} --json' failed with exit code ${code}: ${err}")
endif()
string(JSON plugin_version GET "${json}" plugin version)
string(REGEX MATCH "^[0-9]+\\.[0-9]+" major_minor "${VERSION}")
if(NOT plugin_version STREQUAL major_minor)
  message(FATAL_ERROR "the plug-in's info says version ${plugin_version}; the release is ${VERSION} (expected ${major_minor})")
endif()
message(STATUS "ffglhost --version and the plug-in's info agree with ${VERSION}")
