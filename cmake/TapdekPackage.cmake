# `cpack -G DEB` in a build folder: tapdek_VERSION_ARCH.deb with the door's
# component (programs in /usr/bin, manual pages, README and example setup in
# /usr/share/doc/tapdek/); the run-time dependencies are read from the
# binaries by dpkg-shlibdeps (dpkg-dev).
set(CPACK_PACKAGE_NAME tapdek)
set(CPACK_PACKAGE_VENDOR tapdek)
set(CPACK_PACKAGE_CONTACT "${TAPDEK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAPDEK_PACKAGE_MAINTAINER}")
# Debian's synopsis starts without an article; CPack starts each line of the
# long description with the one space the control file needs.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "RIPscrip on-screen keyboard door for Linux BBS hosts")
set(CPACK_PACKAGE_DESCRIPTION
  "A BBS door that asks the caller's terminal for RIPscrip and draws an\non-screen keyboard of 79 mouse buttons; with a node-file tool and a\nstand-in BBS for trying it.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only the door's component: the kit is for building doors, not running them.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tapdek;door;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
