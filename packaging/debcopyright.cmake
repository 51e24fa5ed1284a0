# Writes the Debian copyright file, in the machine-readable format
# (https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/),
# from LICENSE: its "Copyright" line and the licence text after it.
#   cmake -DINPUT=LICENSE -DOUTPUT=copyright -DNAME=tolvcut -DLICENSE_NAME=Expat
#         "-DCONTACT=Name <address>" -P debcopyright.cmake
# LICENSE_NAME is the licence's short name in that format (the MIT licence
# is Expat there).
cmake_minimum_required(VERSION 3.21)

file(READ "${INPUT}" license)
string(REPLACE "\r" "" license "${license}")
if(NOT license MATCHES "\nCopyright +(\\([Cc]\\) +)?([^\n]+)\n(.*)$")
  message(FATAL_ERROR "${INPUT}: no \"Copyright\" line")
endif()
set(holders "${CMAKE_MATCH_2}")
string(STRIP "${CMAKE_MATCH_3}" terms)

# In the format every line of the licence text is indented by a space and a
# blank line is a lone full stop.
string(REGEX REPLACE "\n\n+" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")

file(WRITE "${OUTPUT}"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${NAME}\n"
  "Upstream-Contact: ${CONTACT}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holders}\n"
  "License: ${LICENSE_NAME}\n"
  " ${terms}\n")
