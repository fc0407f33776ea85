# What `cmake --install` puts in place and how CPack makes the Debian package of it:
#   bin/zarvic, bin/zarvic-content           (the targets' own install rules)
#   share/applications/zarvic.desktop        the desktop entry, opening packages
#   share/mime/packages/zarvic.xml           the file type application/x-zarviccontent
#   share/metainfo/example.zarvic.Zarvic.metainfo.xml
#   share/icons/hicolor/{N}x{N}/apps/zarvic.png, scalable/apps/zarvic.svg
#   share/man/man1/zarvic.1.gz, zarvic-content.1.gz
#   share/doc/zarvic/copyright, changelog.gz
# The desktop's caches (MIME, desktop entries, icons) are brought up to date by the dpkg triggers
# of shared-mime-info, desktop-file-utils and the icon theme, so the package has no scripts.
include(GNUInstallDirs)

set(ZARVIC_DIST "${PROJECT_SOURCE_DIR}/dist")
find_program(GZIP_PROGRAM gzip REQUIRED)

# Debian wants manual pages and changelogs compressed, without a time stamp (-n).
set(zarvic_gz_files)
function(zarvic_gzip source output)
  add_custom_command(OUTPUT "${output}"
    COMMAND "${GZIP_PROGRAM}" -9 -n -c "${source}" > "${output}"
    DEPENDS "${source}" VERBATIM)
  set(zarvic_gz_files ${zarvic_gz_files} "${output}" PARENT_SCOPE)
endfunction()

set(zarvic_gz_dir "${PROJECT_BINARY_DIR}/dist")
file(MAKE_DIRECTORY "${zarvic_gz_dir}")
set(zarvic_man_pages zarvic-content.1)
if(ZARVIC_GUI)
  list(APPEND zarvic_man_pages zarvic.1)
endif()
foreach(page IN LISTS zarvic_man_pages)
  zarvic_gzip("${PROJECT_SOURCE_DIR}/docs/man/${page}" "${zarvic_gz_dir}/${page}.gz")
  install(FILES "${zarvic_gz_dir}/${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()
zarvic_gzip("${ZARVIC_DIST}/debian/changelog" "${zarvic_gz_dir}/changelog.gz")
add_custom_target(zarvic_dist_files ALL DEPENDS ${zarvic_gz_files})

set(zarvic_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/zarvic")
install(FILES "${ZARVIC_DIST}/debian/copyright" "${zarvic_gz_dir}/changelog.gz"
        DESTINATION "${zarvic_docdir}")

if(ZARVIC_GUI)
  install(FILES "${ZARVIC_DIST}/zarvic.desktop"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
  install(FILES "${ZARVIC_DIST}/zarvic-mime.xml"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/mime/packages" RENAME zarvic.xml)
  install(FILES "${ZARVIC_DIST}/zarvic.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo"
          RENAME example.zarvic.Zarvic.metainfo.xml)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES "${ZARVIC_DIST}/icons/${size}x${size}/zarvic.png"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps")
  endforeach()
  install(FILES "${ZARVIC_DIST}/icons/zarvic.svg"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps")
endif()

# `cpack` and the install target build only what they install (scripts/package builds those
# targets first), not every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The Debian package: zarvic_<version>_amd64.deb, its dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarvic)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Zarvic maintainers <maintainers@users.noreply.c-seed-3f8b30ea.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline player for packaged e-learning content")
# CPack indents the lines and turns the empty one into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zarvic opens e-learning content packages (.zarviccontent files) and lets a
learner work through them without any server or network: courses studied
step by step, timed tests graded on the content's own scale with the history
of results kept on this computer, and a library of regulatory documents kept
enciphered inside the package until they are opened. The user interface is
in Russian.

The package also holds zarvic-content, the command-line tool for content
authors: it inspects, checks and packs content, and makes a copy of the
player that carries its own content.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs in Russian; the libraries themselves come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-writer, catdoc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/packages")
include(CPack)
