# cmake --install puts the binary, the assets, the desktop entry and the
# icon in their XDG places; cpack -G DEB builds a package from the same.
include(GNUInstallDirs)

install(TARGETS cattranslator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/cattranslator/assets
        PATTERN "README.md" EXCLUDE PATTERN "*.ttf" EXCLUDE)
# The fonts are Debian's (fonts-comfortaa, the same files): links to them,
# not copies; relative in the package, absolute under any other prefix.
foreach(font Comfortaa-Regular.ttf Comfortaa-Bold.ttf)
  install(CODE "
    set(target /usr/share/fonts/truetype/comfortaa/${font})
    if(CMAKE_INSTALL_PREFIX STREQUAL /usr)
      set(target ../../../fonts/truetype/comfortaa/${font})
    endif()
    file(CREATE_LINK \${target}
         \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/cattranslator/assets/fonts/${font} SYMBOLIC)")
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cattranslator.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/cattranslator-48.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME cattranslator.png)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/cattranslator-256.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME cattranslator.png)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/cattranslator.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The releases: packaging/changelog (Debian's format) is the one record of
# them; its newest entry must be this version, and gives the software
# centres' release its date.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog CT_CHANGELOG)
list(GET CT_CHANGELOG 0 CT_CHANGELOG_HEAD)
string(REGEX MATCH "^cattranslator \\(([^)-]+)-([0-9]+)\\)" _ "${CT_CHANGELOG_HEAD}")
set(CT_RELEASE_VERSION ${CMAKE_MATCH_1})
set(CT_DEBIAN_REVISION ${CMAKE_MATCH_2})
if(NOT CT_RELEASE_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry is ${CT_RELEASE_VERSION}-${CT_DEBIAN_REVISION}, "
                      "the project is ${PROJECT_VERSION}")
endif()
foreach(line IN LISTS CT_CHANGELOG)
  if(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(CT_RELEASE_DAY ${CMAKE_MATCH_1})
    set(CT_RELEASE_YEAR ${CMAKE_MATCH_3})
    set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND _months ${CMAKE_MATCH_2} _month)
    math(EXPR _month "${_month} + 1")
    string(LENGTH "${_month}" _digits)
    if(_digits EQUAL 1)
      set(_month "0${_month}")
    endif()
    set(CT_RELEASE_DATE "${CT_RELEASE_YEAR}-${_month}-${CT_RELEASE_DAY}")
    break()
  endif()
endforeach()
if(NOT CT_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog: no dated trailer line in its newest entry")
endif()

# What software centres list (AppStream).
configure_file(${PROJECT_SOURCE_DIR}/packaging/cattranslator.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${CT_PACKAGE_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${CT_PACKAGE_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian's policy: the copyright file and the changelog under doc/, the
# changelog and the man page compressed.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
find_program(CT_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/cattranslator.6.gz
                   COMMAND ${CT_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/cattranslator.6 > ${PROJECT_BINARY_DIR}/cattranslator.6.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/cattranslator.6 VERBATIM)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.Debian.gz
                   COMMAND ${CT_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/changelog.Debian.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(ct_package_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/cattranslator.6.gz ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${PROJECT_BINARY_DIR}/cattranslator.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian reports that does not apply to a package outside Debian's archive.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME cattranslator)

set(CPACK_PACKAGE_NAME cattranslator)
set(CPACK_PACKAGE_VENDOR "Bellwick")
set(CPACK_PACKAGE_CONTACT "Bellwick <support@bellwick.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hold the button, let go, and hear what your cat says")
# The summary is the first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Hold the record button and let go: in the human-to-cat direction the app
 answers with one cat sound for every second held; in the cat-to-human
 direction, after a short translating phase, with a message from the cat.
 Beside the translator there are a soundboard of cat sounds, four music
 tracks for cats and the maker's other apps. The app shows advertisements.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CT_DEBIAN_REVISION})
# Not "games": Debian keeps those in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened at run time, not linked, so not found by the shared-library scan
# (docs/engine.md, "Libraries opened at run time"). libcurl:
# CURLOPT_PROTOCOLS_STR; SDL2: SDL_GetPointDisplayIndex; SDL2_ttf:
# TTF_SetFontWrappedAlign. SQLite is linked in. Store pages, the privacy
# policy and the rating link open with xdg-open (xdg-utils), which hands
# them to the desktop's web browser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl2-2.0-0 (>= 2.24.0), libsdl2-ttf-2.0-0 (>= 2.20.0), libcurl4 (>= 7.85.0), libopenal1, libsndfile1, libsdl2-image-2.0-0, libkissfft-float131, fonts-comfortaa, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "x-www-browser | www-browser")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
