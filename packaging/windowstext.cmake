# Writes a text file for the Windows zip: every line ends in CR LF, and a text
# with anything beyond ASCII starts with a UTF-8 byte order mark, by which
# Notepad on every Windows reads it as UTF-8 rather than in the local code page.
#   cmake -DINPUT=FILE -DOUTPUT=FILE.txt [-DSUBSTITUTE=ON -DVERSION=...]
#         [-DGROFF=groff] -P windowstext.cmake
# SUBSTITUTE replaces @VERSION@. With GROFF, INPUT is a manual page, written
# out as plain text: no bold, underlining or overstriking, and groff's
# typographic hyphens and minus signs as the ASCII hyphen-minus, so that a
# command copied from the text still runs.
cmake_minimum_required(VERSION 3.21)

if(GROFF)
  execute_process(COMMAND "${GROFF}" -Kutf8 -man -Tutf8 -P-cbou "${INPUT}"
    OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "‐" "-" text "${text}")  # U+2010 hyphen
  string(REPLACE "−" "-" text "${text}")  # U+2212 minus sign
else()
  file(READ "${INPUT}" text)
endif()
if(SUBSTITUTE)
  string(CONFIGURE "${text}" text @ONLY)
endif()

string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
# Any byte from 0x80 on shows in the hexadecimal text as a pair starting 8 to f.
string(HEX "${text}" hex)
if(hex MATCHES "^([0-7][0-9a-f])*[89a-f]")
  string(ASCII 239 187 191 byteOrderMark)
  string(PREPEND text "${byteOrderMark}")
endif()
file(WRITE "${OUTPUT}" "${text}")
