# cmake -DOBJDUMP=... -DEXECUTABLE=... -DALLOWED=regex -P CheckWindowsImports.cmake
# Fails, and removes the executable, when it imports a DLL outside ALLOWED
# (names compared in lower case, without ".dll").
execute_process(COMMAND "${OBJDUMP}" -p "${EXECUTABLE}"
  OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${EXECUTABLE}")
  message(FATAL_ERROR "${OBJDUMP} -p ${EXECUTABLE} failed (${status})")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
if(NOT imports)
  file(REMOVE "${EXECUTABLE}")
  message(FATAL_ERROR "${EXECUTABLE}: no imports found in the objdump output")
endif()
set(foreign "")
foreach(line IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" name)
  string(REGEX REPLACE "\\.dll$" "" name "${name}")
  if(NOT name MATCHES "^(${ALLOWED})$")
    list(APPEND foreign "${dll}")
  endif()
endforeach()
if(foreign)
  file(REMOVE "${EXECUTABLE}")
  message(FATAL_ERROR
    "${EXECUTABLE} imports ${foreign}, which Windows does not ship: "
    "link it statically")
endif()
