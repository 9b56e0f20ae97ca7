# SPDX-License-Identifier: GPL-3.0-or-later
# Included after project(Sorvane) in the windows build: there is no GoogleTest
# package for MinGW-w64, so it is built from the sources that Debian's
# libgtest-dev ships, and find_package(GTest) is redirected to those targets.
set(SORVANE_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources built for the windows tests")
if(NOT EXISTS "${SORVANE_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest sources not found in ${SORVANE_GOOGLETEST_SOURCE} (install libgtest-dev)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${SORVANE_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake"
  "# GoogleTest is built in this tree (cmake/windows-googletest.cmake).\n")
file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config-version.cmake"
  "set(PACKAGE_VERSION_COMPATIBLE TRUE)\nset(PACKAGE_VERSION_EXACT FALSE)\n")
