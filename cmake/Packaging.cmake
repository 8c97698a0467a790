# A Debian package of the installed game: `cpack -G DEB` in a release build configured with
# CMAKE_INSTALL_PREFIX=/usr (scripts/package does both). Library dependencies come from the executable.
set(CPACK_PACKAGE_NAME tessarine)
set(CPACK_PACKAGE_VENDOR "Tessarine")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "jigsaw puzzle game that cuts any picture into interlocking pieces")
set(CPACK_PACKAGE_DESCRIPTION "Tessarine cuts any picture into interlocking jigsaw pieces. Drag, turn and drop
them with a finger or the mouse; pieces snap home or join their neighbours into groups, progress survives a
restart and 120 levels in three themes unlock one by one.")
set(CPACK_PACKAGE_CONTACT "Tessarine developers <developers@tessarine.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's text is drawn with the system's DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
