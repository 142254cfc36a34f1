# The Debian package: reader-config_<version>_<arch>.deb, built by
# scripts/package.sh (cpack -G DEB in a build folder configured for /usr).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME reader-config)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Reader Config developers")
set(CPACK_PACKAGE_CONTACT "${READER_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for USB proximity-card readers")
set(CPACK_PACKAGE_DESCRIPTION "A desktop tool for the person who installs or maintains a USB
proximity-card reader: it sees the reader come and go, reads and writes
its settings (mode, Modbus address and speed), captures the numbers of
cards presented to it, edits the card table and writes it to the reader
or reads it back. The window speaks Russian.
.
The package also holds the reader's bridge library, private to the tool,
and reader-emulator, a program that behaves as a reader.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${READER_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${READER_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a Qt platform plugin, which no library links to; the
# libraries' dependencies come from dpkg-shlibdeps and are added to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The allow-list is the administrator's: dpkg keeps a changed copy on upgrade
# and leaves it on removal.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/conffiles "${OVUSB_ALLOWLIST}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/conffiles)
include(CPack)
