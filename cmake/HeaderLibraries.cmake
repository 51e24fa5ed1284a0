# The header-only libraries of d88info: RapidJSON, which writes its JSON, and
# CLI11, which reads its command line. Sets TOLVCUT_HEADER_LIBRARIES_FOUND
# when both are there, each as a target (RapidJSON::RapidJSON,
# CLI11::CLI11).
#
# Natively they come through their CMake packages (RapidJSON's names only
# its header folder, so the target is made here). A cross compiler cannot
# take those as they are: their include folder is the host's /usr/include,
# and with it would come glibc's headers. So a cross build finds the two
# libraries' header folders on the host and hands the compiler a folder of
# its own that holds just those two.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(RapidJSON 1.1 QUIET CONFIG)
  find_package(CLI11 2 QUIET)
  if(RapidJSON_FOUND AND CLI11_FOUND)
    add_library(RapidJSON::RapidJSON INTERFACE IMPORTED)
    set_target_properties(RapidJSON::RapidJSON PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${RAPIDJSON_INCLUDE_DIRS}")
    set(TOLVCUT_HEADER_LIBRARIES_FOUND ON)
  else()
    set(TOLVCUT_HEADER_LIBRARIES_FOUND OFF)
  endif()
  return()
endif()

set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(library IN ITEMS rapidjson:writer.h CLI:CLI.hpp)
  string(REPLACE ":" ";" parts ${library})
  list(GET parts 0 folder)
  list(GET parts 1 header)
  find_path(${folder}_HOST_INCLUDE_DIR NAMES ${folder}/${header}
    PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${folder}_HOST_INCLUDE_DIR)
    set(TOLVCUT_HEADER_LIBRARIES_FOUND OFF)
    return()
  endif()
  file(CREATE_LINK ${${folder}_HOST_INCLUDE_DIR}/${folder} ${host_headers}/${folder} SYMBOLIC COPY_ON_ERROR)
endforeach()

foreach(target IN ITEMS RapidJSON::RapidJSON CLI11::CLI11)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers})
endforeach()
set(TOLVCUT_HEADER_LIBRARIES_FOUND ON)
