# The Debian package: `cpack` (or `./run package`) builds halvoris_<version>_<arch>.deb in the
# build folder. Installed as a desktop program: both programs in /usr/bin, a menu entry and icons,
# manual pages, bash completion, and the files Debian asks of every package.
include(GNUInstallDirs)

set(HALVORIS_MAINTAINER "Halvoris developers <halvoris-dev@example.com>"
    CACHE STRING "The package's maintainer, as Debian writes it: name <address>")

set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_out}/icons)

# A version change needs a changelog entry of that version: Debian reads the version there too.
file(STRINGS ${packaging_dir}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^halvoris \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/linux/changelog: the newest entry is not of version ${PROJECT_VERSION}")
endif()

install(TARGETS halvoris halvoris-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_dir}/halvoris.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The completion and the command line's synopsis come from its command table, so they name what it takes.
add_custom_command(OUTPUT ${packaging_out}/halvoris-cli.bash
                   COMMAND halvoris_cli_docs completion ${packaging_out}/halvoris-cli.bash
                   DEPENDS halvoris_cli_docs)
install(FILES ${packaging_out}/halvoris-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME halvoris-cli)
install(FILES ${packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icon, drawn at 32 x 32 pixels, at the sizes of the hicolor theme's folders.
set(HALVORIS_ICON_SIZES 16 22 24 32 48 64 128 256)
add_executable(halvoris_render_icon ${packaging_dir}/render_icon.cpp)
target_link_libraries(halvoris_render_icon PRIVATE Qt6::Gui)
set(icon_files)
foreach(size IN LISTS HALVORIS_ICON_SIZES)
  list(APPEND icon_files ${packaging_out}/icons/${size}.png)
  install(FILES ${packaging_out}/icons/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME halvoris.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
                   COMMAND halvoris_render_icon ${packaging_out}/icons ${HALVORIS_ICON_SIZES}
                   DEPENDS halvoris_render_icon ${CMAKE_SOURCE_DIR}/app/form/halvoris_icon.xpm
                   COMMENT "Rendering the icon at its sizes")

# Manual pages, in English and in Simplified Chinese (which name the version), and the changelog go
# compressed, without a time stamp, as Debian wants them.
set(gzipped)
foreach(language IN ITEMS "." zh_CN)
  set(man_out ${packaging_out}/man/${language})
  file(MAKE_DIRECTORY ${man_out})
  foreach(name IN ITEMS halvoris.1 halvoris-cli.1)
    add_custom_command(OUTPUT ${man_out}/${name}
                       COMMAND halvoris_cli_docs man ${packaging_dir}/${language}/${name} ${man_out}/${name}
                       DEPENDS halvoris_cli_docs ${packaging_dir}/${language}/${name})
  endforeach()
  if(language STREQUAL ".")
    set(man_destination ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    set(man_destination ${CMAKE_INSTALL_MANDIR}/${language}/man1)
  endif()
  foreach(name IN ITEMS halvoris.1 halvoris-cli.1)
    add_custom_command(OUTPUT ${man_out}/${name}.gz COMMAND gzip -9n -c ${man_out}/${name} > ${man_out}/${name}.gz
                       DEPENDS ${man_out}/${name})
    list(APPEND gzipped ${man_out}/${name}.gz)
    install(FILES ${man_out}/${name}.gz DESTINATION ${man_destination})
  endforeach()
endforeach()
configure_file(${packaging_dir}/changelog ${packaging_out}/changelog COPYONLY)
add_custom_command(OUTPUT ${packaging_out}/changelog.gz
                   COMMAND gzip -9n -c ${packaging_out}/changelog > ${packaging_out}/changelog.gz
                   DEPENDS ${packaging_out}/changelog)
list(APPEND gzipped ${packaging_out}/changelog.gz)
install(FILES ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(halvoris_package_files ALL DEPENDS ${icon_files} ${gzipped} ${packaging_out}/halvoris-cli.bash)

find_program(DPKG_PROGRAM dpkg)
if(DPKG_PROGRAM)
  execute_process(COMMAND ${DPKG_PROGRAM} --print-architecture OUTPUT_VARIABLE deb_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(deb_arch amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvoris)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${HALVORIS_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "loads report data files into an enterprise's Firebird/InterBase database")
set(CPACK_PACKAGE_DESCRIPTION
    "Halvoris企业版导库程序 loads a report data file (a ZIP archive of\n"
    "client-dataset table files) back into the local database of an\n"
    "enterprise of one of five kinds of a credit-information system for the\n"
    "real-estate trade. It checks that database and report belong to the same\n"
    "enterprise and kind, empties the kind's tables, refills them in one\n"
    "transaction, steps the key generators and commits, or rolls back so that\n"
    "nothing is lost.\n"
    "\n"
    "It comes as a window (halvoris) and as a command line (halvoris-cli) for\n"
    "scripts and for use without a display.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME "halvoris_${PROJECT_VERSION}_${deb_arch}")
set(CPACK_DEBIAN_FILE_NAME "halvoris_${PROJECT_VERSION}_${deb_arch}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; these are loaded at run time or read as
# data: the client library with the embedded engine, Qt's translations, the Chinese fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, firebird3.0-server-core, qt6-translations-l10n, fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-wqy")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
