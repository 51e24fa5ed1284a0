# Runs the Linux and the Windows program on one image, each in a folder of
# its own, and fails unless both write the same files, byte for byte, and
# print the same lines (CR LF on Windows, LF on Linux).
foreach(platform linux windows)
  file(REMOVE_RECURSE "${WORK_DIR}/${platform}")
  file(MAKE_DIRECTORY "${WORK_DIR}/${platform}")
endforeach()

execute_process(COMMAND "${LINUX_PROGRAM}" "${IMAGE}"
  WORKING_DIRECTORY "${WORK_DIR}/linux"
  OUTPUT_FILE "${WORK_DIR}/linux.out" RESULT_VARIABLE linux_status)
execute_process(COMMAND "${WINE}" "${WINDOWS_PROGRAM}" "${IMAGE}"
  WORKING_DIRECTORY "${WORK_DIR}/windows"
  OUTPUT_FILE "${WORK_DIR}/windows.out" RESULT_VARIABLE windows_status)
if(NOT linux_status EQUAL 0 OR NOT windows_status EQUAL 0)
  message(FATAL_ERROR "exit statuses: Linux ${linux_status}, Windows ${windows_status}")
endif()

file(GLOB linux_files RELATIVE "${WORK_DIR}/linux" "${WORK_DIR}/linux/*")
file(GLOB windows_files RELATIVE "${WORK_DIR}/windows" "${WORK_DIR}/windows/*")
if(NOT linux_files STREQUAL windows_files OR linux_files STREQUAL "")
  message(FATAL_ERROR "files differ: Linux [${linux_files}], Windows [${windows_files}]")
endif()
foreach(name IN LISTS linux_files)
  file(SHA256 "${WORK_DIR}/linux/${name}" linux_hash)
  file(SHA256 "${WORK_DIR}/windows/${name}" windows_hash)
  if(NOT linux_hash STREQUAL windows_hash)
    message(FATAL_ERROR "${name} differs between Linux and Windows")
  endif()
endforeach()

file(READ "${WORK_DIR}/linux.out" linux_out HEX)
file(READ "${WORK_DIR}/windows.out" windows_out HEX)
string(REPLACE "0a" "0d0a" linux_out_crlf "${linux_out}")
if(NOT windows_out STREQUAL linux_out_crlf)
  message(FATAL_ERROR "standard output differs beyond the line ends")
endif()
list(LENGTH linux_files count)
message(STATUS "${count} files identical")
