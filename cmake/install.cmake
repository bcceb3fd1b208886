# `cmake --install` lays the program out as a Linux desktop program: the
# program, its licence texts, a launcher, the icon of the hicolor theme and
# the manual page; `cpack -G DEB` packs the same into a Debian package, with
# the copyright file and changelog Debian asks for. `--strip` leaves out the
# debugging information, as the package does.
#
# The About box finds the licence texts from the installed program at
# ../share/doc/quillop (desktop/tray/about_box.cpp).
set(QUILLOP_DOC_DIR share/doc/quillop)

install(TARGETS quillop RUNTIME DESTINATION bin)
# The program looks for its built-in HTTP client in ../lib/quillop.
install(TARGETS builtin_http_module LIBRARY DESTINATION lib/quillop)
install(FILES ${CMAKE_BINARY_DIR}/desktop/LIZENZEN.txt DESTINATION ${QUILLOP_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/assets/linux/quillop.desktop DESTINATION share/applications)

# The icons are drawn from the ghost's own art at build time.
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files)
foreach(size IN ITEMS 16 24 32 48 64 128 256)
  list(APPEND icon_files ${icon_dir}/${size}x${size}/apps/quillop.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND app_icon ${icon_dir}
  DEPENDS app_icon
  COMMENT "Drawing the program's icons" VERBATIM)
add_custom_target(app_icons ALL DEPENDS ${icon_files})
install(DIRECTORY ${icon_dir}/ DESTINATION share/icons/hicolor)

# The documents a Debian user looks for: the copyright file in the
# machine-readable format, the changelog and the manual page, compressed as
# Debian does it (-n: no name or time stamp inside, so the same text packs
# to the same bytes).
set(QUILLOP_PACKAGE_MAINTAINER "Quillop developers <quillop@example.org>")
set(doc_dir ${CMAKE_BINARY_DIR}/doc)
set(ofl_file ${CMAKE_SOURCE_DIR}/assets/fonts/OFL.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ofl_file})
file(READ ${ofl_file} QUILLOP_OFL_TEXT)
# The copyright format's continuation lines: a space in front, " ." for an
# empty line.
string(REGEX REPLACE "\n+$" "" QUILLOP_OFL_TEXT "${QUILLOP_OFL_TEXT}")
string(REPLACE "\n" "\n " QUILLOP_OFL_TEXT " ${QUILLOP_OFL_TEXT}")
while(QUILLOP_OFL_TEXT MATCHES "\n \n")
  string(REPLACE "\n \n" "\n .\n" QUILLOP_OFL_TEXT "${QUILLOP_OFL_TEXT}")
endwhile()
configure_file(${CMAKE_SOURCE_DIR}/assets/linux/copyright.in ${doc_dir}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/assets/linux/changelog.in ${doc_dir}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/assets/linux/quillop.1.in ${doc_dir}/quillop.1 @ONLY)
foreach(doc changelog quillop.1)
  add_custom_command(OUTPUT ${doc_dir}/${doc}.gz
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${doc_dir}/${doc} ${doc_dir}/${doc}.gz
    DEPENDS ${doc_dir}/${doc} VERBATIM)
endforeach()
add_custom_target(debian_docs ALL DEPENDS ${doc_dir}/changelog.gz ${doc_dir}/quillop.1.gz)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz DESTINATION ${QUILLOP_DOC_DIR})
install(FILES ${doc_dir}/quillop.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/assets/linux/lintian-overrides
        DESTINATION share/lintian/overrides RENAME quillop)

set(CPACK_PACKAGE_NAME quillop)
set(CPACK_PACKAGE_VENDOR Quillop)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "little pixel ghost that lives on your screen")
# One text (a list would join its parts with ";"), in lines short enough
# for a terminal.
set(CPACK_PACKAGE_DESCRIPTION
    "A small animated pixel ghost in a transparent window that stays on top of\n\
the desktop, with a tray icon and a settings page in the browser. It reacts\n\
to the pointer, the time of day and the music the computer plays, and it\n\
keeps a timer. Its modules join in as set on the settings page: weather,\n\
calendar, Home Assistant, music and the coding-assistant status.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLOP_PACKAGE_MAINTAINER}")
# A desktop program for X11, not a game.
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The libraries come from dpkg-shlibdeps; these programs are run, not linked:
# curl fetches weather, calendar and music, xdg-open opens the settings page.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2 and libpulse are loaded when first needed, so no link names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libpulse0, curl, xdg-utils")
include(CPack)
