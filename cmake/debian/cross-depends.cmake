# Read by cmake/CPackProject.cmake for the .deb of a cross build: states its
# Depends line from the built binary. dpkg-shlibdeps only knows the
# libraries of dpkg's own architectures, and installing the target's C library as a dpkg package
# (libc6:arm64) puts it in the machine's loader cache, where qemu -L then
# pairs the cross loader with that other build of the C library.
#
# The binary may need only the C library (the C++ runtime is linked in); its
# Depends is libc6 at the newest GLIBC symbol version it uses, which the
# loader enforces anyway. Any other library, as with the shared C++ runtime,
# needs the Depends line from the packager (CPACK_DEBIAN_PACKAGE_DEPENDS).

if(CPACK_DEBIAN_PACKAGE_DEPENDS)
  return()
endif()

execute_process(COMMAND "${CPACK_VORTALIX_READELF}" --wide --dynamic --version-info
    "${CPACK_VORTALIX_BINARY}"
  OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CPACK_VORTALIX_READELF} could not read ${CPACK_VORTALIX_BINARY}")
endif()

string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed "${dynamic}")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" library "${entry}")
  if(NOT library MATCHES "^(libc\\.so\\.6|libm\\.so\\.6|ld-linux-[a-z0-9_-]+\\.so\\.[0-9])$")
    message(FATAL_ERROR "vortalix needs ${library}, which this cross build cannot "
      "state a dependency for: give it as -DCPACK_DEBIAN_PACKAGE_DEPENDS=...")
  endif()
endforeach()

set(newest "")
string(REGEX MATCHALL "GLIBC_[0-9]+\\.[0-9]+" versions "${dynamic}")
foreach(version IN LISTS versions)
  string(REPLACE "GLIBC_" "" version "${version}")
  if(newest STREQUAL "" OR version VERSION_GREATER newest)
    set(newest "${version}")
  endif()
endforeach()
if(newest STREQUAL "")
  message(FATAL_ERROR "no GLIBC symbol version found in ${CPACK_VORTALIX_BINARY}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
