# cmake -DFORMATTER=mandoc|groff -DPAGE=vortalix.1 -DOUTPUT=vortalix.txt -P ...
# The manual page as plain UTF-8 text with CR LF line ends: no bold or
# underline by overstriking, no terminal escapes.
get_filename_component(tool "${FORMATTER}" NAME)
if(tool MATCHES "^groff")
  # -c -b -u -o: neither escape sequences nor overstriking.
  set(command "${FORMATTER}" -man -T utf8 -P-c -P-b -P-u -P-o -rLL=78n "${PAGE}")
else()
  set(command "${FORMATTER}" -T utf8 -O width=78 "${PAGE}")
endif()
execute_process(COMMAND ${command} OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR text STREQUAL "")
  message(FATAL_ERROR "${tool} could not format ${PAGE} (${status})")
endif()
# mandoc overstrikes bold and underline: a character, a backspace, then the
# character shown.
string(ASCII 8 backspace)
string(REGEX REPLACE "[^\n]${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
