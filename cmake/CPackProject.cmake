# CPack project file, read by cpack once for each generator it runs: tells
# the install of that package which generator it is for, so that the
# Debian-only files go into the .deb alone (cmake/Packaging.cmake), and
# states a cross build's Depends line (cmake/debian/cross-depends.cmake).

set(CPACK_CUSTOM_INSTALL_VARIABLES "VORTALIX_PACKAGE_GENERATOR=${CPACK_GENERATOR}")

if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_VORTALIX_CROSS_DEPENDS)
  include("${CMAKE_CURRENT_LIST_DIR}/debian/cross-depends.cmake")
endif()
