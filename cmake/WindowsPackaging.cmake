# The Windows package: cpack -G ZIP gives vortalix-<version>-win64.zip with
# what a Windows user needs, every text with CR LF line ends: vortalix.exe,
# README.txt (written for Windows), vortalix.txt (the manual with the
# Windows rules), vortalix-convert-all.exe (the batch command for files and
# folders dropped on it) and LICENSE.txt.
include_guard(GLOBAL)

install(TARGETS vortalix vortalix-convert-all RUNTIME DESTINATION .)

set(_vortalix_windows_texts "${CMAKE_CURRENT_BINARY_DIR}/windows")
foreach(pair IN ITEMS
    "doc/windows/README.txt.in|README.txt"
    "doc/windows/vortalix.txt.in|vortalix.txt"
    "LICENSE|LICENSE.txt")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  configure_file("${PROJECT_SOURCE_DIR}/${source}" "${_vortalix_windows_texts}/${name}"
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES "${_vortalix_windows_texts}/${name}" DESTINATION .)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vortalix)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Vortalix developers")
set(CPACK_PACKAGE_FILE_NAME "vortalix-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)
include(CPack)
