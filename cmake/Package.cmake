# The Debian package, built by scripts/package.sh (cpack -G DEB).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lingwin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${LINGWIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LINGWIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web browser showing each page beside its machine translation")
# The long description, after the summary; CPack indents it and marks the
# empty line between the paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lingwin shows every web page twice: the original in the upper pane and its
machine translation in the lower pane, with layout, links, frames and
scripts kept. Translation runs offline with Apertium (English-Spanish,
Belarusian-Russian, Russian-Ukrainian). Users add their own words, which
are inflected like any other, and keep names untranslated. The interface
is in Russian.

The tools lingwin-translate, lingwin-dict and lingwin-reg translate files,
edit the dictionaries and change the settings from scripts.")
# The libraries the programs link are found by dpkg-shlibdeps; what they
# load or run at run time is named here: the browser engine's helper
# process, the SQLite driver, the SVG icon engine, the X11 platform plugin,
# the translation engine with its pairs and dictionary compiler, and fonts
# that cover Cyrillic.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6webenginecore6-bin, libqt6sql6-sqlite, libqt6svg6, qt6-qpa-plugins, apertium, apertium-eng-spa, apertium-bel-rus, apertium-rus-ukr, lttoolbox-dev, fonts-dejavu-core")
include(CPack)
