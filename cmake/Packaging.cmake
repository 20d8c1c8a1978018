# Installs the completions, the manual pages and the documents, and sets up
# CPack to build a Debian package and an RPM package.
#
# Include it from the top-level CMakeLists.txt after the install() rule of the
# vortalix executable:
#
#   include(cmake/Packaging.cmake)
#
# Then, in the build directory:
#
#   cmake --build .
#   cpack -G DEB        # or -G RPM; cmake --build . --target package makes both
#   cmake --build . --target uninstall   # removes what cmake --install put there
#
# The manual pages are compressed with gzip at build time when gzip is found
# (with -n, so that the result does not depend on when it was built), and
# installed uncompressed otherwise.
#
# What each package holds beyond the plain install is chosen by the
# generator (cmake/CPackProject.cmake): the Debian files only in the .deb.

include_guard(GLOBAL)
include(GNUInstallDirs)

# --- The manual pages -------------------------------------------------------
# (The batch command vortalix-convert-all is a program of the tree, installed
# beside vortalix by the top-level CMakeLists.txt.)

# --- Shell completion ----------------------------------------------------------
# bash-completion loads a command's completion from the file named after it.
# zsh's directory differs by distribution: site-functions on Fedora and Arch
# (and under /usr/local), vendor-completions on Debian, which the .deb takes
# whatever this says (the install(CODE) below).
install(FILES "${PROJECT_SOURCE_DIR}/completion/bash/vortalix"
  "${PROJECT_SOURCE_DIR}/completion/bash/vortalix-convert-all"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
set(VORTALIX_ZSH_COMPLETION_DIR "${CMAKE_INSTALL_DATADIR}/zsh/site-functions" CACHE STRING
  "Where the zsh completion _vortalix is installed, below the prefix")

# The AppStream metadata (a console application), whose newest release is
# this version.
set(_vortalix_metainfo "${PROJECT_SOURCE_DIR}/doc/invalid.vortalix.vortalix.metainfo.xml")
file(STRINGS "${_vortalix_metainfo}" _vortalix_releases REGEX "<release ")
list(GET _vortalix_releases 0 _vortalix_newest_release)
if(NOT _vortalix_newest_release MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "doc/invalid.vortalix.vortalix.metainfo.xml: its newest release is not "
    "${PROJECT_VERSION}, the version of CMakeLists.txt: ${_vortalix_newest_release}")
endif()
install(FILES "${_vortalix_metainfo}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

find_program(VORTALIX_GZIP gzip DOC "gzip, used to compress the manual pages")
mark_as_advanced(VORTALIX_GZIP)

# Each page's header takes the version from project(): doc/PAGE.in is
# configured into the build directory, and that copy is installed.
foreach(page IN ITEMS vortalix.1 vortalix-convert-all.1)
  set(template "${PROJECT_SOURCE_DIR}/doc/${page}.in")
  file(STRINGS "${template}" header REGEX "^\\.TH ")
  if(NOT header MATCHES " \"vortalix @PROJECT_VERSION@\" ")
    message(FATAL_ERROR "doc/${page}.in: its .TH line does not name \"vortalix "
      "@PROJECT_VERSION@\", which the build fills in: ${header}")
  endif()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/doc/${page}")
  configure_file("${template}" "${source}" @ONLY)
  if(VORTALIX_GZIP)
    set(man_dir "${CMAKE_CURRENT_BINARY_DIR}/man")
    # gzip replaces the copy by the compressed file; -n leaves out the name
    # and time stamp of the copy.
    add_custom_command(
      OUTPUT "${man_dir}/${page}.gz"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${man_dir}"
      COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${man_dir}/${page}"
      COMMAND "${VORTALIX_GZIP}" -9 -n -f "${man_dir}/${page}"
      DEPENDS "${source}"
      COMMENT "Compressing the manual page ${page}"
      VERBATIM)
    list(APPEND _vortalix_man_pages "${man_dir}/${page}.gz")
  else()
    list(APPEND _vortalix_man_pages "${source}")
  endif()
endforeach()
if(VORTALIX_GZIP)
  add_custom_target(vortalix_man ALL DEPENDS ${_vortalix_man_pages})
else()
  message(STATUS "gzip not found: the manual pages are installed uncompressed")
endif()
install(FILES ${_vortalix_man_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# --- Uninstall ---------------------------------------------------------------
# Removes the files that the last cmake --install of this build directory
# wrote (install_manifest.txt), then the tool's own directories once empty.
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" "-DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt"
          -P "${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake"
  COMMENT "Removing the files of install_manifest.txt"
  VERBATIM)

# --- The packages ------------------------------------------------------------

set(CPACK_GENERATOR DEB RPM)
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
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Revision 0: the project's own package sorts below a distribution's first
# one of the same version (Debian's -1, Ubuntu's -0ubuntu1). CPack takes a
# release of "0" for none, so the revision is written into the version.
set(VORTALIX_PACKAGE_REVISION 0)
set(CPACK_DEBIAN_PACKAGE_VERSION "${PROJECT_VERSION}-${VORTALIX_PACKAGE_REVISION}")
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
set(CPACK_VORTALIX_CROSS_DEPENDS OFF)
if(CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_VORTALIX_CROSS_DEPENDS ON)
  set(CPACK_VORTALIX_READELF "${CMAKE_READELF}")
  set(CPACK_VORTALIX_BINARY "${PROJECT_BINARY_DIR}/vortalix")
elseif(VORTALIX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(WARNING
    "dpkg-shlibdeps not found (install dpkg-dev): the Debian package will "
    "be built without library dependencies")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()

# --- RPM package (Fedora, openSUSE and the like) -----------------------------
# Built by rpmbuild (Debian's package rpm): vortalix-VERSION-0.ARCH.rpm,
# below Fedora's 1.fcNN. rpmbuild's own dependency finder reads the binary's
# needs (the C library). CPack takes a release of "0" for none: %{nil}
# after it, which rpmbuild expands to nothing, keeps it.
set(CPACK_RPM_PACKAGE_NAME vortalix)
set(CPACK_RPM_PACKAGE_RELEASE "${VORTALIX_PACKAGE_REVISION}%{nil}")
set(CPACK_RPM_PACKAGE_SUMMARY "Convert DSK floppy images into raw 720 KB disk images")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/File")
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_RPM_PACKAGE_ARCHITECTURE aarch64)
endif()
# The binary is stripped by CPack already; rpmbuild's own post-install steps
# would run the build machine's strip on it (wrong for a cross build) and add
# /usr/lib/.build-id links that other packages' links can clash with.
set(CPACK_RPM_SPEC_INSTALL_POST /bin/true)
# The same sources give the same RPM: its build time is SOURCE_DATE_EPOCH
# (set by .ci/release), its files' times are clamped to it, and the build
# host is not the machine's name.
set(CPACK_RPM_SPEC_MORE_DEFINE
  "%define _build_id_links none\n%define packager ${CPACK_PACKAGE_CONTACT}
%define use_source_date_epoch_as_buildtime 1\n%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# The directories that belong to the file system, not to this package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/licenses /usr/share/man /usr/share/man/man1 /usr/share/bash-completion
  /usr/share/bash-completion/completions /usr/share/zsh /usr/share/zsh/site-functions
  /usr/share/metainfo)
# The licence text is marked as one (rpm -q --licensefiles).
set(CPACK_RPM_USER_FILELIST
  "%license /usr/share/licenses/vortalix/LICENSE"
  "%doc /usr/share/doc/vortalix/README.md")
set(CPACK_RPM_CHANGELOG_FILE "${CMAKE_CURRENT_BINARY_DIR}/rpm/changelog")

# --- What each package holds beyond the install rules -----------------------
# The .deb: the DEP-5 copyright file, changelog.Debian.gz, the lintian
# override of a package built outside the archive (cmake/debian/lintian-
# overrides says why). The RPM: the licence under /usr/share/licenses. Both:
# the binaries without their .comment and .note sections, as Debian policy asks.
# A plain cmake --install puts README.md and LICENSE in share/doc/vortalix.
# cpack tells its install which generator it is for (VORTALIX_PACKAGE_GENERATOR,
# cmake/CPackProject.cmake).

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

# The changelog's newest entry has to name the package's version; the RPM's
# changelog is that entry, in RPM's form.
set(_vortalix_deb_version "${CPACK_DEBIAN_PACKAGE_VERSION}")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/debian/changelog" _vortalix_changelog)
list(GET _vortalix_changelog 0 _vortalix_changelog_top)
if(NOT _vortalix_changelog_top MATCHES "^vortalix \\(${_vortalix_deb_version}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog does not begin with version "
    "${_vortalix_deb_version}, the version of CMakeLists.txt: add an entry for it")
endif()
set(_vortalix_rpm_changes "")
set(_vortalix_rpm_author "")
foreach(line IN LISTS _vortalix_changelog)
  if(line MATCHES "^ -- (.+)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    # " -- NAME <MAIL>  Thu, 24 Dec 2026 ..." ends the newest entry.
    string(REGEX REPLACE "^ -- (.+)  ([A-Z][a-z][a-z]), 0?([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) .*"
      "* \\2 \\4 \\3 \\5 \\1 - ${_vortalix_deb_version}" _vortalix_rpm_author "${line}")
    break()
  elseif(line MATCHES "^  \\* (.*)")
    string(APPEND _vortalix_rpm_changes "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)")
    string(APPEND _vortalix_rpm_changes "  ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(_vortalix_rpm_author STREQUAL "" OR _vortalix_rpm_changes STREQUAL "")
  message(FATAL_ERROR "cmake/debian/changelog: no trailer line ( -- NAME  DATE) "
    "or no change in its newest entry")
endif()
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/rpm/changelog"
  "${_vortalix_rpm_author}\n${_vortalix_rpm_changes}")

# file(INSTALL) with fixed permissions: the copies must not take the
# source tree's, which follow the umask of whoever checked it out. It adds
# DESTDIR itself; the commands run after it are given the whole path.
install(CODE "
  set(mode PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set(doc \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/vortalix\")
  set(zsh \"${VORTALIX_ZSH_COMPLETION_DIR}\")
  if(VORTALIX_PACKAGE_GENERATOR STREQUAL \"DEB\")
    set(zsh \"${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions\")
  endif()
  file(INSTALL \"${PROJECT_SOURCE_DIR}/completion/zsh/_vortalix\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${zsh}\" \${mode})
  file(INSTALL \"${PROJECT_SOURCE_DIR}/README.md\" DESTINATION \"\${doc}\" \${mode})
  if(NOT DEFINED VORTALIX_PACKAGE_GENERATOR)
    file(INSTALL \"${PROJECT_SOURCE_DIR}/LICENSE\" DESTINATION \"\${doc}\" \${mode})
  elseif(VORTALIX_PACKAGE_GENERATOR STREQUAL \"DEB\")
    file(INSTALL \"${_vortalix_debian_dir}/copyright\" DESTINATION \"\${doc}\" \${mode})
    file(INSTALL \"${CMAKE_CURRENT_LIST_DIR}/debian/changelog\" DESTINATION \"\${doc}\"
      RENAME changelog.Debian \${mode})
    execute_process(COMMAND \"${VORTALIX_GZIP}\" -9 -n -f \"\$ENV{DESTDIR}\${doc}/changelog.Debian\"
      COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL \"${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides\"
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides\"
      RENAME vortalix \${mode})
  elseif(VORTALIX_PACKAGE_GENERATOR STREQUAL \"RPM\")
    file(INSTALL \"${PROJECT_SOURCE_DIR}/LICENSE\"
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/licenses/vortalix\" \${mode})
  endif()
  if(DEFINED VORTALIX_PACKAGE_GENERATOR)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vortalix\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vortalix-convert-all\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# Per generator: what its install holds, and the cross build's Depends line.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/CPackProject.cmake")
# Every package's files and directories get fixed modes whatever the umask
# of the build, and the .deb's own members too (cmake/PackageModes.cmake).
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageModes.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageModes.cmake")

include(CPack)
