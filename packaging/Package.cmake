# The Debian package (cpack -G DEB in a build of the release preset): the installation below
# /usr, stripped, with its library dependencies computed by dpkg-shlibdeps.

set(CPACK_PACKAGE_NAME padprog)
set(CPACK_PACKAGE_VENDOR "The padprog developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description, in lines short enough for package tools.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "padprog programs keystroke macros into a USB HID numeric keypad: click a key"
    "on a picture of the keypad, compose its macro (at most 30 keystrokes) on an"
    "on-screen Japanese 109-key keyboard and press Program. The macro is saved in"
    "the key's slot files and sent to the keypad."
    "A simulated keypad (padprog --simulate) lets you try it without the"
    "hardware. The package's udev rule gives the user at the seat access to the"
    "keypad.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The padprog developers <maintainers@padprog.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its display plugins at run time, so dpkg-shlibdeps cannot see them; the fonts
# stand in for the windows' Tahoma.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2 | fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
