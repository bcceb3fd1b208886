# `cmake --install` lays the program out as a Linux desktop program: the
# program, its licence texts, a launcher and the icon of the hicolor theme;
# `cpack -G DEB` packs the same into a Debian package.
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

set(CPACK_PACKAGE_NAME quillop)
set(CPACK_PACKAGE_VENDOR Quillop)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "a little ghost that lives on your screen")
set(CPACK_PACKAGE_DESCRIPTION
    "A small animated pixel ghost in a window of its own on the desktop, with a tray icon "
    "and a settings page in the browser.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillop developers <quillop@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries come from dpkg-shlibdeps; these programs are run, not linked:
# curl fetches weather, calendar and music, xdg-open opens the settings page.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2 and libpulse are loaded when first needed, so no link names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libpulse0, curl, xdg-utils")
include(CPack)
