# Install rules and packages, for every program in TOLVCUT_PROGRAMS.
#
# Linux, in two components that become two Debian packages:
#   programs (package tolvcut): bin/NAME and its manual page, gzip'ed; in
#     doc/tolvcut the README with its doc/ files, the schemas of the JSON
#     documents and, in
#     examples/, the sample image that the README's examples run on;
#   dev (package tolvcut-dev): the reader as a static library with its headers
#     and a CMake package, so that another project can find_package(tolvcut)
#     and link tolvcut::d88image. It needs nothing of the programs.
# Each package's doc folder holds the copyright in Debian's machine-readable
# format, made from LICENSE, and a Debian changelog made from CHANGELOG.md.
# ./make-packages configures a tree as Debian builds do (prefix /usr, the
# Debian build flags) and runs cpack.
#
# Windows: a zip of NAME.exe, stripped, with the README, the licence, the
# changelog and the manual pages as text files for Windows (CR LF), and the
# sample image.

set(tolvcut_contact "tolvcut developers <maintainers@tolvcut.invalid>")
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(package_texts_dir ${PROJECT_BINARY_DIR}/package-texts)

# The manual page of each program, man/NAME.1.
set(manual_pages)
foreach(program IN LISTS TOLVCUT_PROGRAMS)
  list(APPEND manual_pages ${PROJECT_SOURCE_DIR}/man/${program}.1)
endforeach()

# The checks of the packages read the programs from here.
string(REPLACE ";" "\n" program_lines "${TOLVCUT_PROGRAMS}")
file(WRITE ${PROJECT_BINARY_DIR}/programs.txt "${program_lines}\n")

# The sample image goes into the packages, so that the examples of the README
# and the manual pages run on it. A cross build cannot run makesample: it
# ships the image of a native build.
if(TARGET sample)
  set(sample_image ${PROJECT_BINARY_DIR}/sample.d88)
else()
  set(TOLVCUT_SAMPLE_IMAGE "" CACHE FILEPATH "sample.d88 of a native build, for the package of a cross build")
  set(sample_image ${TOLVCUT_SAMPLE_IMAGE})
  if(NOT sample_image)
    list(APPEND TOLVCUT_PACKAGE_GAPS
      "the sample image, which a cross build takes from a native one: -DTOLVCUT_SAMPLE_IMAGE=NATIVE_BUILD/sample.d88")
  elseif(NOT EXISTS ${sample_image})
    message(FATAL_ERROR "TOLVCUT_SAMPLE_IMAGE: ${sample_image} is not there (a native build writes sample.d88)")
  endif()
endif()

# A package holds every program and the sample, or is not made: configured
# for the packages, the build stops here; otherwise cpack refuses it
# (packaging/cpackconfig.cmake).
string(REPLACE ";" "; " package_gaps "${TOLVCUT_PACKAGE_GAPS}")
if(TOLVCUT_PACKAGING AND package_gaps)
  message(FATAL_ERROR "the packages (TOLVCUT_PACKAGING) would lack ${package_gaps}")
endif()
set(CPACK_TOLVCUT_PACKAGE_GAPS "${package_gaps}")
set(CPACK_PROJECT_CONFIG_FILE ${packaging_dir}/cpackconfig.cmake)

if(WIN32)
  install(TARGETS ${TOLVCUT_PROGRAMS} RUNTIME DESTINATION . COMPONENT programs)

  # README.txt for a Windows user, LICENSE.txt, CHANGELOG.txt and NAME-manual.txt.
  find_program(GROFF_COMMAND groff)
  set(windows_texts)
  macro(windows_text input output)
    add_custom_command(OUTPUT ${package_texts_dir}/${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${package_texts_dir}/${output}
        -DVERSION=${PROJECT_VERSION} ${ARGN} -P ${packaging_dir}/windowstext.cmake
      DEPENDS ${input} ${packaging_dir}/windowstext.cmake
      COMMENT "Writing ${output} for the Windows zip" VERBATIM)
    list(APPEND windows_texts ${package_texts_dir}/${output})
  endmacro()
  windows_text(${packaging_dir}/readme-windows.txt README.txt -DSUBSTITUTE=ON)
  windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
  windows_text(${PROJECT_SOURCE_DIR}/CHANGELOG.md CHANGELOG.txt)
  if(d88info IN_LIST TOLVCUT_PROGRAMS)
    windows_text(${PROJECT_SOURCE_DIR}/d88info/SCHEMA.md d88info-schema.txt)
  endif()
  if(d88merge IN_LIST TOLVCUT_PROGRAMS)
    windows_text(${PROJECT_SOURCE_DIR}/d88merge/SCHEMA.md d88merge-schema.txt)
  endif()
  if(GROFF_COMMAND)
    foreach(program IN LISTS TOLVCUT_PROGRAMS)
      windows_text(${PROJECT_SOURCE_DIR}/man/${program}.1 ${program}-manual.txt -DGROFF=${GROFF_COMMAND})
    endforeach()
  else()
    message(WARNING "groff is missing (Debian package groff-base): the zip goes without the manual pages")
  endif()
  # libgcrypt is LGPL: d88info and d88merge link its DLLs, which go beside the programs
  # with their licence, so that a user may put in their own build of them.
  if(TOLVCUT_GCRYPT_FOUND)
    get_filename_component(gcrypt_library_dir ${GCRYPT_LIBRARY} DIRECTORY)
    find_file(GCRYPT_DLL NAMES libgcrypt-20.dll HINTS ${gcrypt_library_dir}/../bin NO_CMAKE_FIND_ROOT_PATH)
    find_file(GPG_ERROR_DLL NAMES libgpg-error-0.dll HINTS ${gcrypt_library_dir}/../bin NO_CMAKE_FIND_ROOT_PATH)
    if(NOT GCRYPT_DLL OR NOT GPG_ERROR_DLL)
      message(FATAL_ERROR "libgcrypt's DLLs (libgcrypt-20.dll, libgpg-error-0.dll) are not beside ${GCRYPT_LIBRARY}")
    endif()
    # The tests run the programs where they are built.
    file(COPY ${GCRYPT_DLL} ${GPG_ERROR_DLL} DESTINATION ${CMAKE_BINARY_DIR})
    install(FILES ${GCRYPT_DLL} ${GPG_ERROR_DLL} DESTINATION . COMPONENT programs)
    windows_text(/usr/share/common-licenses/LGPL-2.1 LGPL-2.1.txt)
    windows_text(/usr/share/doc/libgcrypt-mingw-w64-dev/copyright libgcrypt-copyright.txt)
    windows_text(/usr/share/doc/libgpg-error-mingw-w64-dev/copyright libgpg-error-copyright.txt)
  endif()
  add_custom_target(package_texts ALL DEPENDS ${windows_texts})
  install(FILES ${windows_texts} DESTINATION . COMPONENT programs)
  if(sample_image)
    install(FILES ${sample_image} DESTINATION . COMPONENT programs)
  endif()

  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_STRIP_FILES ON)
else()
  find_program(GZIP_COMMAND gzip REQUIRED)

  # Manual pages go in gzip'ed with -9n: no name, no time stamp, so that the
  # same page always makes the same bytes.
  set(gzipped_pages)
  foreach(page IN LISTS manual_pages)
    get_filename_component(name ${page} NAME)
    set(gzipped ${package_texts_dir}/man/${name}.gz)
    add_custom_command(OUTPUT ${gzipped}
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${package_texts_dir}/man/${name}
      COMMAND ${GZIP_COMMAND} -9nf ${package_texts_dir}/man/${name}
      DEPENDS ${page} COMMENT "Compressing the manual page ${name}" VERBATIM)
    list(APPEND gzipped_pages ${gzipped})
  endforeach()

  set(debian_copyright ${package_texts_dir}/copyright)
  add_custom_command(OUTPUT ${debian_copyright}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/LICENSE -DOUTPUT=${debian_copyright}
      -DNAME=${PROJECT_NAME} -DLICENSE_NAME=Expat
      "-DCONTACT=${tolvcut_contact}" -P ${packaging_dir}/debcopyright.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${packaging_dir}/debcopyright.cmake
    COMMENT "Writing the Debian copyright file" VERBATIM)

  set(debian_changelog ${package_texts_dir}/changelog.gz)
  add_custom_command(OUTPUT ${debian_changelog}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${debian_changelog}
      -DNAME=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION} "-DMAINTAINER=${tolvcut_contact}"
      -DGZIP=${GZIP_COMMAND} -P ${packaging_dir}/debchangelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${packaging_dir}/debchangelog.cmake
    COMMENT "Writing the Debian changelog" VERBATIM)

  add_custom_target(package_texts ALL DEPENDS ${gzipped_pages} ${debian_copyright} ${debian_changelog})

  # Strips as Debian does: a program of its symbols and of the .comment and
  # .note sections (compiler versions); the static library of its debug
  # information only, since linking needs its symbols. cmake --install --strip
  # (and cpack) strips the programs of symbols but leaves those sections, and
  # leaves static libraries as they are.
  function(strip_installed_file file component)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" ${ARGN}
          --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT ${component})
  endfunction()

  # The programs.
  install(TARGETS ${TOLVCUT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  foreach(program IN LISTS TOLVCUT_PROGRAMS)
    strip_installed_file(${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}> programs --strip-all)
  endforeach()
  install(FILES ${gzipped_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  install(FILES README.md ${debian_copyright} ${debian_changelog}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME} COMPONENT programs)
  # The README's whole stories, at the paths its links name.
  file(GLOB user_documents ${PROJECT_SOURCE_DIR}/doc/*.md)
  install(FILES ${user_documents} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}/doc
    COMPONENT programs)
  if(d88info IN_LIST TOLVCUT_PROGRAMS)
    install(FILES d88info/SCHEMA.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}
      RENAME d88info-schema.md COMPONENT programs)
  endif()
  if(d88merge IN_LIST TOLVCUT_PROGRAMS)
    install(FILES d88merge/SCHEMA.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}
      RENAME d88merge-schema.md COMPONENT programs)
  endif()
  if(sample_image)
    install(FILES ${sample_image} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}/examples
      COMPONENT programs)
  endif()

  # The reader, for other disk tools.
  install(TARGETS d88image EXPORT tolvcutTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  strip_installed_file(${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:d88image> dev
    --strip-debug --enable-deterministic-archives)
  install(FILES image/bytesource.h image/d88image.h image/d88layout.h image/littleendian.h
    image/recordread.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tolvcut/image COMPONENT dev)
  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tolvcut)
  install(EXPORT tolvcutTargets NAMESPACE tolvcut:: DESTINATION ${config_dir} COMPONENT dev)
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tolvcutConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tolvcutConfig.cmake
    "include(\"\${CMAKE_CURRENT_LIST_DIR}/tolvcutTargets.cmake\")\n")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tolvcutConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/tolvcutConfigVersion.cmake DESTINATION ${config_dir} COMPONENT dev)
  install(FILES ${debian_copyright} ${debian_changelog}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}-dev COMPONENT dev)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL programs dev)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tolvcut.invalid/")

  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${PROJECT_NAME})
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "cut the sound driver and music files out of Tolvanik D88 disk images
tolvcut reads a D88 file of PC-8801 floppy disk images, recognises the game
disks of the two Tolvanik titles by their label sector and writes the sound
driver (DRIVER) and the music data (MUS1nn, MUS2nn) as plain files, byte for
byte.
.
d88info, in the same package, shows what a D88 file holds (its disks,
tracks and sectors, and any damage, each kind with a stable code) and why
tolvcut does or does not cut files from each disk, as text or as JSON.
.
d88merge merges several dumps of the same disks, each damaged in other
sectors, into one image, record by record, and reports what came from where
and the state of the files tolvcut cuts from the result.")

  set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${PROJECT_NAME}-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_DESCRIPTION
    "D88 floppy disk image reader of tolvcut (static library)
The reader that tolvcut uses, for other tools working on D88 files of
floppy disk images: it finds the disks in a file and copies sectors out by
their C/H/R/N address, checking every offset it takes from the file. This
package holds the static library, its C++17 headers and a CMake package
(find_package(tolvcut), target tolvcut::d88image).")
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "tolvcut developers")
set(CPACK_PACKAGE_CONTACT "${tolvcut_contact}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${tolvcut_contact}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
include(CPack)
