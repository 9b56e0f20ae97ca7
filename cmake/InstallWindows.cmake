# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows zip (CPack ZIP): Sorvane2004-<version>-win64.zip holds the
# program, Vandrel.dll beside it, vandrel-info.exe, sorvane-deps.exe, sorvane-uz2.exe with its
# manual page, README-Windows.txt (with Windows line ends) and the licence.
#
#   cmake --build --preset windows --target package

if(TARGET Sorvane2004)
  install(TARGETS Sorvane2004 RUNTIME DESTINATION .)
endif()
install(TARGETS Vandrel RUNTIME DESTINATION . LIBRARY DESTINATION .)
install(TARGETS vandrel-info RUNTIME DESTINATION .)
install(TARGETS sorvane-deps RUNTIME DESTINATION .)
install(TARGETS sorvane-uz2 RUNTIME DESTINATION .)
configure_file(${CMAKE_SOURCE_DIR}/packaging/man/sorvane-uz2.1 ${CMAKE_BINARY_DIR}/packaging/sorvane-uz2.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/sorvane-uz2.1 DESTINATION man)
configure_file(${CMAKE_SOURCE_DIR}/packaging/README-Windows.txt ${CMAKE_BINARY_DIR}/packaging/README-Windows.txt
  @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README-Windows.txt ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Sorvane2004)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "Sorvane2004-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(SORVANE_TESTS)
  add_test(NAME windows_zip_files COMMAND ${CMAKE_SOURCE_DIR}/packaging/tests/windows-zip.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(windows_zip_files PROPERTIES LABELS install TIMEOUT 60)
endif()
