# Run by CPack before it packs: the copyright file and the Debian changelog
# go to usr/share/doc/korimba in the package's tree. file(COPY), not
# file(INSTALL): the tree's path already holds the staging folder, and
# INSTALL would put $DESTDIR in front of it once more.
set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/korimba")
file(COPY ${CPACK_KORIMBA_DOCS} DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
