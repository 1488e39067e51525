# The Debian package (scripts/package): `cpack -G DEB` in the build folder writes
# velmora_<version>_amd64.deb. Library dependencies come from dpkg-shlibdeps; what the window
# loads at run time (QML modules, fonts) is listed by hand.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELMORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop care: reclaimable files, performance and security checks")
set(CPACK_PACKAGE_DESCRIPTION
"Velmora finds and deletes reclaimable files, measures the machine's
performance and runs security checks, and lets you discuss every result with
an assistant that runs on this machine.
.
The package holds the Velmora window, velmora-cli (the same core without a
window) and velmora-server, the accounts backend with its systemd unit
(installed, not enabled).")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-templates, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, fonts-dejavu-core, fonts-material-design-icons-iconfont, fonts-noto-color-emoji, passwd")
# The session is kept in the Secret Service keyring; the performance and security facts come
# from these standard commands when present.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, procps, lsof, iproute2, pciutils, usbutils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/packaging/postinst;${CMAKE_SOURCE_DIR}/packaging/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
