# cmake -DWINDRES=... -DEXECUTABLE=x.exe -DNAME=x -DDESCRIPTION=... -DVERSION=1.3.0 -P ...
# Reads the resources back from a built executable with windres and holds
# them to what Explorer's Properties is to show: the product, its version
# (also as the four numbers of the fixed part), the program's description,
# its own file name, the licence's copyright line, and an icon.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${WINDRES}" --input "${EXECUTABLE}" --output-format=rc
                RESULT_VARIABLE status OUTPUT_VARIABLE resources ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "windres could not read the resources of ${EXECUTABLE}:\n${errors}")
endif()

string(REPLACE "." ", " numbers "${VERSION}")
set(expected
  "1 VERSIONINFO"
  " FILEVERSION ${numbers}, 0"
  " PRODUCTVERSION ${numbers}, 0"
  "      VALUE \"ProductName\", \"Vortalix\""
  "      VALUE \"ProductVersion\", \"${VERSION}\""
  "      VALUE \"FileVersion\", \"${VERSION}\""
  "      VALUE \"FileDescription\", \"${DESCRIPTION}\""
  "      VALUE \"OriginalFilename\", \"${NAME}.exe\""
  "      VALUE \"LegalCopyright\", \"Copyright (c) 2026 the Vortalix authors\""
  "1 3 /* RT_ICON */"
  "1 14 /* RT_GROUP_ICON */")
string(REPLACE "\r" "" resources "${resources}")
string(REPLACE "\n" ";" lines "${resources}")
foreach(line IN LISTS expected)
  list(FIND lines "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${EXECUTABLE} lacks the resource line '${line}'; it holds:\n"
                        "${resources}")
  endif()
endforeach()
message(STATUS "${EXECUTABLE}: version ${VERSION}, \"${DESCRIPTION}\", the copyright line, an icon")
