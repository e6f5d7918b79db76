# cmake --install puts the binary, the assets, the desktop entry and the
# icon in their XDG places; cpack -G DEB builds a package from the same.
include(GNUInstallDirs)

install(TARGETS cattranslator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/cattranslator/assets
        PATTERN "README.md" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cattranslator.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/cattranslator-48.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME cattranslator.png)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/cattranslator-256.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME cattranslator.png)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/cattranslator.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Debian's policy: the copyright file under doc/, the man page compressed.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
find_program(CT_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/cattranslator.6.gz
                   COMMAND ${CT_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/cattranslator.6 > ${PROJECT_BINARY_DIR}/cattranslator.6.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/cattranslator.6 VERBATIM)
add_custom_target(ct_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/cattranslator.6.gz)
install(FILES ${PROJECT_BINARY_DIR}/cattranslator.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_PACKAGE_NAME cattranslator)
set(CPACK_PACKAGE_VENDOR "Bellwick")
set(CPACK_PACKAGE_CONTACT "Bellwick <support@bellwick.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hold the button, let go, and hear what your cat says")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened at run time, not linked, so not found by the shared-library scan
# (docs/engine.md, "Libraries opened at run time"). libcurl:
# CURLOPT_PROTOCOLS_STR; SDL2: SDL_GetPointDisplayIndex; SDL2_ttf:
# TTF_SetFontWrappedAlign. SQLite is linked in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl2-2.0-0 (>= 2.24.0), libsdl2-ttf-2.0-0 (>= 2.20.0), libcurl4 (>= 7.85.0), libopenal1, libsndfile1, libsdl2-image-2.0-0, libkissfft-float131")
# Store pages, the privacy policy and the rating link open with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
