# The Debian package: `cpack -G DEB` in any build (scripts/package.sh makes a
# Release build with Debian's hardening flags for it, and a test packs the
# test build). Dependencies come from dpkg-shlibdeps; binaries are stripped;
# the man pages and the changelog are compressed as Debian wants them. The
# copyright file and the Debian changelog go into the package only, not into
# a `cmake --install`.

set(KORIMBA_MAINTAINER "The Korimba developers <korimba@example.org>"
    CACHE STRING "The package's maintainer, as a Debian Maintainer field")
set(KORIMBA_DEB_RELEASE 1)
set(KORIMBA_DEB_VERSION "${PROJECT_VERSION}-${KORIMBA_DEB_RELEASE}")
set(korimba_deb_docs ${PROJECT_BINARY_DIR}/debian/doc)

# The copyright file in Debian's machine-readable form, from LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" license_body "${license}")
string(REGEX REPLACE "\n+$" "" license_body "${license_body}")
string(REGEX REPLACE "\n\n" "\n.\n" license_body "${license_body}")
string(REGEX REPLACE "\n" "\n " license_body "${license_body}")
file(WRITE ${korimba_deb_docs}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Korimba

Files: *
Copyright: 2026 The Korimba developers
License: Expat
 ${license_body}
")
# The changelog, dated from the commit where there is one, so that the same
# sources give the same package.
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%cD
                OUTPUT_VARIABLE KORIMBA_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(NOT KORIMBA_CHANGELOG_DATE)
    string(TIMESTAMP KORIMBA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in
               ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
find_program(KORIMBA_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${korimba_deb_docs}/changelog.Debian.gz
    COMMAND ${KORIMBA_GZIP} -9n -c ${PROJECT_BINARY_DIR}/debian/changelog.Debian
            > ${korimba_deb_docs}/changelog.Debian.gz
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian VERBATIM)
add_custom_target(korimba_debian_changelog ALL DEPENDS ${korimba_deb_docs}/changelog.Debian.gz)

# Put into the package's tree after the install step, before it is packed.
set(CPACK_KORIMBA_DOCS ${korimba_deb_docs}/copyright ${korimba_deb_docs}/changelog.Debian.gz)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageDocs.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korimba)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korimba developers")
set(CPACK_PACKAGE_CONTACT "${KORIMBA_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch renamer that gives files numbered names")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korimba gives the selected files of a folder new names made of an added
name, a zero-padded number and each file's own extension: with the added
name photo and four digits, the files become photo0001.jpg, photo0002.png
and so on, in the order the file list shows them (by name, size or
creation date).
.
A file is never replaced, names that are not UTF-8 are handled as the
bytes they are, and the last run in a folder can be undone. The window's
texts are Japanese, or English for users of other languages; the
command-line tool korimba-cli shows the plan before anything moves and can
print it as JSON.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORIMBA_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a Japanese font every Japanese label is a box; Qt's Wayland plugin
# lets the window run natively in a Wayland session; Qt's own translations
# give its standard buttons (Yes, No) in the window's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic | fonts-noto-cjk, qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
