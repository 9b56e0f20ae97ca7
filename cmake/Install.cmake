# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules, the Debian package (CPack) and the tests of the installed layout.
#
#   <libdir>/sorvane/Sorvane2004, <libdir>/sorvane/libVandrel.so
#                     the program and the library it loads from its own folder
#   <bindir>/Sorvane2004 -> ../<libdir>/sorvane/Sorvane2004
#   <bindir>/vandrel-info            (finds the library through its RUNPATH)
#   <datadir>/applications, icons/hicolor, metainfo, mime/packages, man/man1, doc/sorvane
#   <includedir>/Vandrel.h, <libdir>/pkgconfig/vandrel.pc

include(GNUInstallDirs)
# The library folder. On Debian it carries the architecture under every
# prefix, so the package (prefix /usr) and a plain install agree on the layout.
set(libdir ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version AND libdir STREQUAL "lib")
  set(libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(SORVANE_INSTALL_LIBDIR ${libdir} CACHE PATH
  "Library folder for the program's own folder (sorvane/) and vandrel.pc (pkgconfig/)")
unset(libdir)

set(SORVANE_APP_ID org.example.sorvane.Sorvane2004)
set(SORVANE_PKG_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(SORVANE_PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
set(SORVANE_PRIVATE_LIBDIR ${SORVANE_INSTALL_LIBDIR}/sorvane)
file(MAKE_DIRECTORY ${SORVANE_PKG_OUT})

# Paths between install folders, the same under every prefix.
function(sorvane_relative out from to)
  if(IS_ABSOLUTE "${from}" OR IS_ABSOLUTE "${to}")
    cmake_path(ABSOLUTE_PATH to BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE rel)
  else()
    file(RELATIVE_PATH rel /prefix/${from} /prefix/${to})
  endif()
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# The installed binaries bind every symbol at start-up (read-only relocations).
foreach(target IN ITEMS Vandrel vandrel-info Sorvane2004)
  if(TARGET ${target} AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS -Wl,-z,relro -Wl,-z,now)
  endif()
endforeach()

# The program and the library, side by side.
install(TARGETS Vandrel
  LIBRARY DESTINATION ${SORVANE_PRIVATE_LIBDIR}
  RUNTIME DESTINATION ${SORVANE_PRIVATE_LIBDIR})
if(TARGET Sorvane2004)
  install(TARGETS Sorvane2004 RUNTIME DESTINATION ${SORVANE_PRIVATE_LIBDIR})
  # The symbolic link in bin: the program resolves /proc/self/exe, so it still
  # finds the library beside its real file.
  sorvane_relative(program_from_bin ${CMAKE_INSTALL_BINDIR} ${SORVANE_PRIVATE_LIBDIR}/Sorvane2004)
  file(CREATE_LINK ${program_from_bin} ${SORVANE_PKG_OUT}/Sorvane2004 SYMBOLIC)
  install(FILES ${SORVANE_PKG_OUT}/Sorvane2004 DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

sorvane_relative(lib_from_bin ${CMAKE_INSTALL_BINDIR} ${SORVANE_PRIVATE_LIBDIR})
set_target_properties(vandrel-info PROPERTIES INSTALL_RPATH "$ORIGIN/${lib_from_bin}")
install(TARGETS vandrel-info RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS sorvane-uz2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# For other callers of the library: its header and a pkg-config file that
# finds the prefix from its own place.
install(FILES ${CMAKE_SOURCE_DIR}/packreader/Vandrel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
sorvane_relative(VANDREL_PC_PREFIX ${SORVANE_INSTALL_LIBDIR}/pkgconfig .)
configure_file(${SORVANE_PKG_DIR}/vandrel.pc.in ${SORVANE_PKG_OUT}/vandrel.pc @ONLY)
install(FILES ${SORVANE_PKG_OUT}/vandrel.pc DESTINATION ${SORVANE_INSTALL_LIBDIR}/pkgconfig)

# The desktop: entry, icons, AppStream metainfo. (with the program)
if(TARGET Sorvane2004)
  install(FILES ${SORVANE_PKG_DIR}/${SORVANE_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${SORVANE_PKG_DIR}/${SORVANE_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The demo file types the desktop entry opens (shared-mime-info).
  install(FILES ${SORVANE_PKG_DIR}/${SORVANE_APP_ID}.mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${SORVANE_APP_ID}.xml)
  set(SORVANE_ICON_SIZES 16 22 24 32 48 64 128 256 512)
  foreach(size IN LISTS SORVANE_ICON_SIZES)
    install(FILES ${SORVANE_PKG_DIR}/icons/hicolor/${size}x${size}/apps/sorvane2004.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${SORVANE_APP_ID}.png)
  endforeach()
  install(FILES ${SORVANE_PKG_DIR}/icons/sorvane2004.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${SORVANE_APP_ID}.svg)
endif()

# Manual pages and documents, compressed as Debian keeps them.
find_program(SORVANE_GZIP gzip REQUIRED)
configure_file(${SORVANE_PKG_DIR}/man/Sorvane2004.1 ${SORVANE_PKG_OUT}/Sorvane2004.1 @ONLY)
configure_file(${SORVANE_PKG_DIR}/man/vandrel-info.1 ${SORVANE_PKG_OUT}/vandrel-info.1 @ONLY)
configure_file(${SORVANE_PKG_DIR}/man/sorvane-uz2.1 ${SORVANE_PKG_OUT}/sorvane-uz2.1 @ONLY)
configure_file(${SORVANE_PKG_DIR}/debian/changelog ${SORVANE_PKG_OUT}/changelog COPYONLY)
set(compressed)
foreach(name IN ITEMS Sorvane2004.1 vandrel-info.1 sorvane-uz2.1 changelog)
  add_custom_command(OUTPUT ${SORVANE_PKG_OUT}/${name}.gz
    COMMAND ${SORVANE_GZIP} -9nc ${SORVANE_PKG_OUT}/${name} > ${SORVANE_PKG_OUT}/${name}.gz
    DEPENDS ${SORVANE_PKG_OUT}/${name}
    VERBATIM)
  list(APPEND compressed ${SORVANE_PKG_OUT}/${name}.gz)
endforeach()
add_custom_target(sorvane_packaging ALL DEPENDS ${compressed})
install(FILES ${SORVANE_PKG_OUT}/vandrel-info.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${SORVANE_PKG_OUT}/sorvane-uz2.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET Sorvane2004)
  install(FILES ${SORVANE_PKG_OUT}/Sorvane2004.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${SORVANE_PKG_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sorvane)
install(FILES ${SORVANE_PKG_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sorvane RENAME changelog.Debian.gz)

# sorvane-deps, the dependencies of package files, and its manual page.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set_property(TARGET sorvane-deps APPEND PROPERTY LINK_OPTIONS -Wl,-z,relro -Wl,-z,now)
endif()
install(TARGETS sorvane-deps RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(${SORVANE_PKG_DIR}/man/sorvane-deps.1 ${SORVANE_PKG_OUT}/sorvane-deps.1 @ONLY)
add_custom_command(OUTPUT ${SORVANE_PKG_OUT}/sorvane-deps.1.gz
  COMMAND ${SORVANE_GZIP} -9nc ${SORVANE_PKG_OUT}/sorvane-deps.1 > ${SORVANE_PKG_OUT}/sorvane-deps.1.gz
  DEPENDS ${SORVANE_PKG_OUT}/sorvane-deps.1
  VERBATIM)
add_custom_target(sorvane_deps_manual ALL DEPENDS ${SORVANE_PKG_OUT}/sorvane-deps.1.gz)
install(FILES ${SORVANE_PKG_OUT}/sorvane-deps.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: cmake --build build --target package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VENDOR "The Sorvane developers")
set(CPACK_PACKAGE_CONTACT "The Sorvane developers <sorvane@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://sorvane.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "toolbox for the ini files, cache and demos of Unreal Tournament")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux/usr/${SORVANE_PRIVATE_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS wine)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Sorvane2004 serves one installed copy of UT99, UT2003 or UT2004, native or
under Wine: it keeps named copies of the game's ini files and starts the game
or UnrealEd with them, pulls downloaded packages out of the game's cache, and
browses, checks, renames and plays recorded demos.

The package also holds Vandrel, the small C library that reads demo files,
with its header, its pkg-config file and its command-line inspector
vandrel-info.")
include(CPack)

# Tests of the installed layout, the command line and the desktop files. The
# two that install share the build folder's install_manifest.txt.
if(SORVANE_TESTS)
  if(TARGET Sorvane2004)
    add_test(NAME program_options
      COMMAND ${SORVANE_PKG_DIR}/tests/options.sh $<TARGET_FILE:Sorvane2004>)
    set_tests_properties(program_options PROPERTIES LABELS install TIMEOUT 60)
    add_test(NAME install_layout
      COMMAND ${SORVANE_PKG_DIR}/tests/install.sh ${CMAKE_BINARY_DIR} ${CMAKE_C_COMPILER}
              ${CMAKE_INSTALL_BINDIR} ${SORVANE_INSTALL_LIBDIR} ${CMAKE_INSTALL_DATADIR}
              ${CMAKE_INSTALL_INCLUDEDIR} ${CMAKE_INSTALL_MANDIR} $<TARGET_FILE:sample-demos>)
    set_tests_properties(install_layout PROPERTIES
      LABELS install TIMEOUT 180 SKIP_RETURN_CODE 77 RESOURCE_LOCK sorvane_install_manifest)
    add_test(NAME installed_window
      COMMAND ${SORVANE_PKG_DIR}/tests/installed-window.sh --install ${CMAKE_BINARY_DIR}
              ${CMAKE_INSTALL_BINDIR} ${SORVANE_INSTALL_LIBDIR} ${SORVANE_PKG_OUT}/shots)
    set_tests_properties(installed_window PROPERTIES
      LABELS "install;xvfb" TIMEOUT 120 SKIP_RETURN_CODE 77 RESOURCE_LOCK sorvane_install_manifest)
  endif()
  if(TARGET Sorvane2004)
    add_test(NAME installed_settings
      COMMAND ${SORVANE_PKG_DIR}/tests/installed-settings.sh ${CMAKE_BINARY_DIR}
              ${CMAKE_INSTALL_BINDIR} ${SORVANE_INSTALL_LIBDIR} ${SORVANE_PKG_OUT}/settings-runs)
    set_tests_properties(installed_settings PROPERTIES
      LABELS "install;xvfb" TIMEOUT 180 SKIP_RETURN_CODE 77 RESOURCE_LOCK sorvane_install_manifest)
  endif()
  add_test(NAME desktop_files_valid
    COMMAND ${SORVANE_PKG_DIR}/tests/validate.sh ${SORVANE_PKG_DIR} ${PROJECT_VERSION})
  set_tests_properties(desktop_files_valid PROPERTIES LABELS install TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()
