# The Debian package: cpack -G DEB in the build folder makes
# qvedit_<version>_<arch>.deb with everything `cmake --install` puts in place
# (QVEdit, qvdemo, the launcher qvedit-workspace, the desktop entry, the icon).
# Its dependencies are what the programs link (found by dpkg-shlibdeps) and
# what they need at run time without linking it: the xcb platform and image
# plugins come with libqt6gui6, the printers with libqt6printsupport6 (its CUPS
# plugin), the Chinese captions need the Noto CJK fonts,
# the standard buttons' Chinese texts come from the Qt translations.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QV-58 layout editor team")
set(CPACK_PACKAGE_CONTACT "QV-58 layout editor team <qvedit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "QV-58 restaurant menu layout editor")
set(CPACK_PACKAGE_DESCRIPTION
  "Edits the screen layouts of a QV-58 electronic menu workspace (home levels, ordering pages, dish tables)
and previews them in a browser through its built-in HTTP server on port 6061.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)

find_program(QV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QV_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
# Listed by name as well, so the package is complete where dpkg-shlibdeps is
# missing on the building machine.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4), libqt6printsupport6 (>= 6.4), libmicrohttpd12, libqrencode4, libxcb1, libxcb-keysyms1, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chromium | firefox-esr")

include(CPack)
