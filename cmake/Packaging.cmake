# Installs the manual page and sets up CPack to build a Debian package.
#
# Include it from the top-level CMakeLists.txt after the install() rule of the
# vortalix executable:
#
#   include(cmake/Packaging.cmake)
#
# Then, in the build directory:
#
#   cmake --build .
#   cpack -G DEB        # or: cmake --build . --target package
#
# The manual page is compressed with gzip at build time when gzip is found
# (with -n, so that the result does not depend on when it was built), and
# installed uncompressed otherwise.

include_guard(GLOBAL)
include(GNUInstallDirs)

# --- Manual page -------------------------------------------------------------

cmake_path(SET VORTALIX_MAN_PAGE NORMALIZE
  "${CMAKE_CURRENT_LIST_DIR}/../doc/vortalix.1")

find_program(VORTALIX_GZIP gzip DOC "gzip, used to compress the manual page")
mark_as_advanced(VORTALIX_GZIP)

if(VORTALIX_GZIP)
  set(_vortalix_man_dir "${CMAKE_CURRENT_BINARY_DIR}/man")
  set(_vortalix_man_gz "${_vortalix_man_dir}/vortalix.1.gz")
  # gzip replaces the copy by the compressed file; -n leaves out the name and
  # time stamp of the copy.
  add_custom_command(
    OUTPUT "${_vortalix_man_gz}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_vortalix_man_dir}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${VORTALIX_MAN_PAGE}" "${_vortalix_man_dir}/vortalix.1"
    COMMAND "${VORTALIX_GZIP}" -9 -n -f "${_vortalix_man_dir}/vortalix.1"
    DEPENDS "${VORTALIX_MAN_PAGE}"
    COMMENT "Compressing the manual page vortalix.1"
    VERBATIM)
  add_custom_target(vortalix_man ALL DEPENDS "${_vortalix_man_gz}")
  install(FILES "${_vortalix_man_gz}"
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
  message(STATUS "gzip not found: the manual page is installed uncompressed")
  install(FILES "${VORTALIX_MAN_PAGE}"
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

# --- Debian package ----------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortalix)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Vortalix developers")
set(CPACK_PACKAGE_CONTACT "Vortalix developers <dev@vortalix.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert DSK floppy images into raw 720 KB disk images")
# One paragraph; the line breaks are kept in the package's control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "vortalix reads a DSK floppy image (one leading byte followed by the\n"
  "737,280 bytes of a 720 KB disk) and writes the raw image of the same\n"
  "disk, NAME.720, which disk tools such as mtools and fsck.fat can use\n"
  "directly.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package's directories are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME vortalix)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vortalix developers <dev@vortalix.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# CPack asks dpkg for the architecture, which is the build machine's; a
# cross build names the target's.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()

# The library dependencies are found by dpkg-shlibdeps (package dpkg-dev);
# a cross build reads them off the binary (cmake/debian/cross-depends.cmake
# says why).
find_program(VORTALIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(VORTALIX_DPKG_SHLIBDEPS)
if(CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_VORTALIX_READELF "${CMAKE_READELF}")
  set(CPACK_VORTALIX_BINARY "${PROJECT_BINARY_DIR}/vortalix")
  set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/debian/cross-depends.cmake")
elseif(VORTALIX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(WARNING
    "dpkg-shlibdeps not found (install dpkg-dev): the Debian package will "
    "be built without library dependencies")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()

# --- What a Debian package holds beyond the install rules -------------------
# The DEP-5 copyright file, changelog.Debian.gz, the lintian override of a
# package built outside the archive (cmake/debian/lintian-overrides says
# why), and the binary without its .comment and .note sections, as Debian
# policy asks. They are added only to
# the package (cpack sets VORTALIX_DEBIAN_PACKAGE for its own install), not
# to a plain cmake --install.

# The one copy of the licence text is LICENSE; the copyright file takes its
# permission notice, indented, blank lines written as " .".
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _vortalix_license)
string(FIND "${_vortalix_license}" "Permission is hereby granted" _vortalix_notice)
if(_vortalix_notice EQUAL -1)
  message(FATAL_ERROR "LICENSE holds no MIT permission notice")
endif()
string(SUBSTRING "${_vortalix_license}" ${_vortalix_notice} -1 _vortalix_license)
string(STRIP "${_vortalix_license}" _vortalix_license)
string(REPLACE "\n\n" "\n.\n" _vortalix_license "${_vortalix_license}")
string(REPLACE "\n" "\n " VORTALIX_LICENSE_BODY " ${_vortalix_license}")
set(_vortalix_debian_dir "${CMAKE_CURRENT_BINARY_DIR}/debian")
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in"
  "${_vortalix_debian_dir}/copyright" @ONLY)

# The changelog's newest entry has to name the package's version.
set(_vortalix_deb_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/debian/changelog" _vortalix_changelog_top LIMIT_COUNT 1)
if(NOT _vortalix_changelog_top MATCHES "^vortalix \\(${_vortalix_deb_version}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog does not begin with version "
    "${_vortalix_deb_version}: add an entry for it")
endif()

set(CPACK_CUSTOM_INSTALL_VARIABLES VORTALIX_DEBIAN_PACKAGE=ON)
# file(INSTALL) with fixed permissions: the copies must not take the
# source tree's, which follow the umask of whoever checked it out. It adds
# DESTDIR itself; the commands run after it are given the whole path.
install(CODE "
  if(VORTALIX_DEBIAN_PACKAGE)
    set(mode PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    set(doc \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/vortalix\")
    file(INSTALL \"${_vortalix_debian_dir}/copyright\" DESTINATION \"\${doc}\" \${mode})
    file(INSTALL \"${CMAKE_CURRENT_LIST_DIR}/debian/changelog\" DESTINATION \"\${doc}\"
      RENAME changelog.Debian \${mode})
    execute_process(COMMAND \"${VORTALIX_GZIP}\" -9 -n -f \"\$ENV{DESTDIR}\${doc}/changelog.Debian\"
      COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL \"${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides\"
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides\"
      RENAME vortalix \${mode})
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vortalix\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

include(CPack)
