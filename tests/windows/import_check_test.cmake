# cmake -DOBJDUMP=... -DEXECUTABLE=vortalix.exe -DALLOWED=regex -DWORK=dir -P ...
# The post-build check of the DLLs vortalix.exe imports: it passes the
# executable as built, and fails, naming the DLL and removing the file, when
# one of its DLLs (WINMM) is taken off the list.
set(check "${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckWindowsImports.cmake")
file(MAKE_DIRECTORY "${WORK}")

function(run_check copy allowed)
  file(COPY_FILE "${EXECUTABLE}" "${copy}")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DOBJDUMP=${OBJDUMP}" "-DEXECUTABLE=${copy}"
                          "-DALLOWED=${allowed}" -P "${check}"
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  set(status "${status}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

run_check("${WORK}/allowed.exe" "${ALLOWED}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the check refused the executable as built:\n${errors}")
endif()

string(REPLACE "|winmm" "" without_winmm "${ALLOWED}")
run_check("${WORK}/refused.exe" "${without_winmm}")
if(status EQUAL 0)
  message(FATAL_ERROR "the check let WINMM.dll through when it is not on the list")
endif()
if(NOT errors MATCHES "WINMM\\.dll")
  message(FATAL_ERROR "the check failed without naming WINMM.dll:\n${errors}")
endif()
if(EXISTS "${WORK}/refused.exe")
  message(FATAL_ERROR "the refused executable was left behind")
endif()
