# The libraries of d88info's known-good-dump checks: RapidXML (header-only),
# which reads the catalogues of verified dumps and writes d88info's own, and
# libgcrypt, which hashes the images (CRC-32, MD5, SHA-1). Sets
# TOLVCUT_RAPIDXML_FOUND with the target RapidXML::RapidXML, and
# TOLVCUT_GCRYPT_FOUND with the target Gcrypt::Gcrypt.
#
# RapidXML builds everywhere, WebAssembly included; a cross build takes its
# host header folder through a folder of its own, as cmake/HeaderLibraries.cmake
# does, so that no other host header comes with it. libgcrypt is found
# natively through pkg-config and for the Windows program in the MinGW-w64
# tree (Debian: libgcrypt-mingw-w64-dev), linked to its DLL as its LGPL
# licence allows; emscripten has none, and there the page hashes.
find_path(RAPIDXML_HOST_INCLUDE_DIR NAMES rapidxml/rapidxml.hpp
  PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(RAPIDXML_HOST_INCLUDE_DIR)
  set(rapidxml_headers ${RAPIDXML_HOST_INCLUDE_DIR})
  if(CMAKE_CROSSCOMPILING)
    set(rapidxml_headers ${CMAKE_BINARY_DIR}/host-headers-rapidxml)
    file(MAKE_DIRECTORY ${rapidxml_headers})
    file(CREATE_LINK ${RAPIDXML_HOST_INCLUDE_DIR}/rapidxml ${rapidxml_headers}/rapidxml SYMBOLIC COPY_ON_ERROR)
  endif()
  add_library(RapidXML::RapidXML INTERFACE IMPORTED)
  set_target_properties(RapidXML::RapidXML PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${rapidxml_headers})
  set(TOLVCUT_RAPIDXML_FOUND ON)
else()
  set(TOLVCUT_RAPIDXML_FOUND OFF)
endif()

set(TOLVCUT_GCRYPT_FOUND OFF)
if(EMSCRIPTEN)
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(GCRYPT QUIET IMPORTED_TARGET libgcrypt)
    if(GCRYPT_FOUND)
      add_library(Gcrypt::Gcrypt ALIAS PkgConfig::GCRYPT)
      set(TOLVCUT_GCRYPT_FOUND ON)
    endif()
  endif()
else()
  find_path(GCRYPT_INCLUDE_DIR NAMES gcrypt.h)
  find_library(GCRYPT_LIBRARY NAMES libgcrypt.dll.a gcrypt)
  find_library(GPG_ERROR_LIBRARY NAMES libgpg-error.dll.a gpg-error)
  if(GCRYPT_INCLUDE_DIR AND GCRYPT_LIBRARY AND GPG_ERROR_LIBRARY)
    add_library(Gcrypt::Gcrypt INTERFACE IMPORTED)
    set_target_properties(Gcrypt::Gcrypt PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES ${GCRYPT_INCLUDE_DIR}
      INTERFACE_LINK_LIBRARIES "${GCRYPT_LIBRARY};${GPG_ERROR_LIBRARY}")
    set(TOLVCUT_GCRYPT_FOUND ON)
  endif()
endif()

if(NOT TOLVCUT_RAPIDXML_FOUND)
  message(WARNING "d88info is built without its catalogue checks (--match): they need RapidXML (Debian: librapidxml-dev)")
endif()
if(NOT TOLVCUT_GCRYPT_FOUND AND NOT EMSCRIPTEN)
  message(WARNING "d88info is built without --hashes and --dat: they need libgcrypt (Debian: libgcrypt20-dev, for Windows libgcrypt-mingw-w64-dev)")
endif()
