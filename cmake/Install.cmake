# Install rules and packages.
#
# Linux: the program in bin/, its manual page, and the reader as a library
# with its headers and a CMake package, so that another project can
#   find_package(tolvcut) and link tolvcut::d88image.
# Windows: a zip of tolvcut.exe with the README and the licence.

if(WIN32)
  install(TARGETS tolvcut RUNTIME DESTINATION .)
  install(FILES README.md LICENSE CHANGELOG.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  install(TARGETS tolvcut RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES man/tolvcut.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

  install(TARGETS d88image EXPORT tolvcutTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES image/d88image.h image/d88layout.h image/littleendian.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tolvcut/image)
  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tolvcut)
  install(EXPORT tolvcutTargets NAMESPACE tolvcut:: DESTINATION ${config_dir})
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tolvcutConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tolvcutConfig.cmake
    "include(\"\${CMAKE_CURRENT_LIST_DIR}/tolvcutTargets.cmake\")\n")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tolvcutConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/tolvcutConfigVersion.cmake DESTINATION ${config_dir})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tolvcut.invalid/")
endif()

set(CPACK_PACKAGE_NAME tolvcut)
set(CPACK_PACKAGE_VENDOR "tolvcut developers")
set(CPACK_PACKAGE_CONTACT "tolvcut developers <maintainers@tolvcut.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cuts the sound driver and music files out of Tolvanik D88 disk images")
set(CPACK_PACKAGE_DESCRIPTION
  "tolvcut reads a D88 file of PC-8801 floppy disk images, recognises the game\ndisks of the two Tolvanik titles by their label sector and writes the sound\ndriver (DRIVER) and the music data (MUS1nn, MUS2nn) as plain files, byte for\nbyte. It also installs its D88 reader as a static library with a CMake package.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
include(CPack)
