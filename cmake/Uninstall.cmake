# cmake -DMANIFEST=.../install_manifest.txt -P Uninstall.cmake
# Removes every file that cmake --install wrote, as install_manifest.txt
# lists them, then the directories that belong to the tool alone (those named
# vortalix, such as share/doc/vortalix) once they are empty. Directories that
# other programs share (bin, share/man/man1) stay.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from "
    "this build directory (run cmake --install first)")
endif()
file(STRINGS "${MANIFEST}" files)
set(own_directories "")
foreach(file IN LISTS files)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  else()
    message(STATUS "Already gone: ${path}")
  endif()
  get_filename_component(directory "${path}" DIRECTORY)
  get_filename_component(name "${directory}" NAME)
  if(name STREQUAL "vortalix")
    list(APPEND own_directories "${directory}")
  endif()
endforeach()
list(REMOVE_DUPLICATES own_directories)
foreach(directory IN LISTS own_directories)
  file(GLOB left "${directory}/*")
  if(IS_DIRECTORY "${directory}" AND NOT left)
    message(STATUS "Removing the directory ${directory}")
    file(REMOVE_RECURSE "${directory}")
  endif()
endforeach()
