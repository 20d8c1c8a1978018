# The resources of a Windows executable: the project's icon (written at
# build time by icon/make_icon.py, the icon's source) and a version resource
# with the product, the version, the program's description and the
# licence's copyright line, compiled by mingw's windres and linked in.
#   vortalix_windows_resources(vortalix "DSK to raw 720 KB disk image converter")
include_guard(GLOBAL)

find_program(VORTALIX_WINDRES NAMES ${CMAKE_RC_COMPILER} x86_64-w64-mingw32-windres windres
  REQUIRED)
find_program(VORTALIX_PYTHON NAMES python3 REQUIRED)

file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" VORTALIX_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT VORTALIX_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no copyright line")
endif()

set(VORTALIX_ICON "${PROJECT_BINARY_DIR}/resources/vortalix.ico")
add_custom_command(OUTPUT "${VORTALIX_ICON}"
  COMMAND "${VORTALIX_PYTHON}" "${PROJECT_SOURCE_DIR}/icon/make_icon.py" "${VORTALIX_ICON}"
  DEPENDS "${PROJECT_SOURCE_DIR}/icon/make_icon.py"
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(vortalix_icon DEPENDS "${VORTALIX_ICON}")

function(vortalix_windows_resources target description)
  set(VORTALIX_RESOURCE_TARGET "${target}")
  set(VORTALIX_RESOURCE_DESCRIPTION "${description}")
  set(directory "${PROJECT_BINARY_DIR}/resources/${target}")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/WindowsResources.rc.in" "${directory}/${target}.rc"
    @ONLY)
  set(object "${directory}/${target}.res.obj")
  add_custom_command(OUTPUT "${object}"
    COMMAND "${VORTALIX_WINDRES}" --input-format=rc --output-format=coff
            --codepage=65001 --input "${directory}/${target}.rc" --output "${object}"
    DEPENDS "${directory}/${target}.rc" "${VORTALIX_ICON}"
            "${PROJECT_SOURCE_DIR}/cmake/WindowsResources.rc.in"
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  set_source_files_properties("${object}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${target} PRIVATE "${object}")
  add_dependencies(${target} vortalix_icon)
endfunction()
