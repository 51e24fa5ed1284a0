# A tree without RapidJSON and CLI11 builds tolvcut alone, with a warning
# that names the two programs it leaves out, but makes no package: cpack
# refuses it, and configured for the packages (TOLVCUT_PACKAGING) it stops
# at once. Configures only; the libraries are hidden from find_package.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -DCPACK=...
#         -P packagingguard.cmake
set(tree "${WORK_DIR}/tree")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${tree}")
set(libraries "RapidJSON and CLI11 (Debian: rapidjson-dev libcli11-dev)")
set(configure "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${tree}" -G "${GENERATOR}"
  "-DCMAKE_CXX_COMPILER=${CXX}" -DBUILD_TESTING=OFF
  -DCMAKE_DISABLE_FIND_PACKAGE_RapidJSON=ON -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON)

# expect(CASE STATUS TEXT COMMAND...): COMMAND, run in the tree, ends with
# STATUS (0, or "fails") and says TEXT, however CMake breaks its lines.
function(expect case status text)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${tree}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \n]+" " " said "${output}")
  if(status STREQUAL "fails" AND result EQUAL 0)
    message(FATAL_ERROR "${case}: succeeded, but must fail:\n${output}")
  elseif(status STREQUAL "0" AND NOT result EQUAL 0)
    message(FATAL_ERROR "${case}: failed (${result}):\n${output}")
  endif()
  string(FIND "${said}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${case}: does not say \"${text}\":\n${output}")
  endif()
  message(STATUS "${case}: ${text}")
endfunction()

expect("a plain build" 0
  "d88info and d88merge are left out: they need ${libraries}" ${configure})
expect("cpack on it" fails
  "this build tree makes no package: it lacks d88info and d88merge, which need ${libraries}"
  "${CPACK}" -G DEB)
expect("the build for the packages" fails
  "the packages (TOLVCUT_PACKAGING) hold d88info and d88merge, which need ${libraries}"
  ${configure} -DTOLVCUT_PACKAGING=ON)
