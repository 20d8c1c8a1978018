# The Windows package: cpack -G ZIP gives vortalix-<version>-win64.zip with
# the executable, the README, the LICENSE and the manual as plain text.
include_guard(GLOBAL)

install(TARGETS vortalix RUNTIME DESTINATION .)
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION .)
if(EXISTS "${PROJECT_SOURCE_DIR}/LICENSE")
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION .)
endif()

# The manual page formatted at build time; Windows has no man.
find_program(VORTALIX_MAN_FORMATTER NAMES groff mandoc
  DOC "groff or mandoc, to format the manual as text")
if(VORTALIX_MAN_FORMATTER)
  set(_vortalix_manual_text "${CMAKE_CURRENT_BINARY_DIR}/vortalix.txt")
  add_custom_command(
    OUTPUT "${_vortalix_manual_text}"
    COMMAND "${CMAKE_COMMAND}" "-DFORMATTER=${VORTALIX_MAN_FORMATTER}"
            "-DPAGE=${PROJECT_SOURCE_DIR}/doc/vortalix.1"
            "-DOUTPUT=${_vortalix_manual_text}"
            -P "${PROJECT_SOURCE_DIR}/cmake/ManualAsText.cmake"
    DEPENDS "${PROJECT_SOURCE_DIR}/doc/vortalix.1"
            "${PROJECT_SOURCE_DIR}/cmake/ManualAsText.cmake"
    COMMENT "Formatting the manual page as plain text"
    VERBATIM)
  add_custom_target(vortalix_manual_text ALL DEPENDS "${_vortalix_manual_text}")
  install(FILES "${_vortalix_manual_text}" DESTINATION .)
else()
  message(WARNING "neither groff nor mandoc found: the ZIP gets no manual")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vortalix)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Vortalix developers")
set(CPACK_PACKAGE_FILE_NAME "vortalix-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)
include(CPack)
