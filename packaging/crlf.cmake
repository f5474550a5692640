# Copies a text file with CR LF line ends, which every Windows editor shows as lines.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<file> -P crlf.cmake
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
