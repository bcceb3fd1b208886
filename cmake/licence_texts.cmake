# LIZENZEN.txt: the licence of every part the program is built from, in full.
# Included, this file names the parts and the files their texts come from;
# run with cmake -DOUTPUT=... -P, it writes the file.
#
# Each heading is a line of the About box's English licence list
# (desktop/tray/about_box.cpp); a test holds the two together. The notices come
# from the Debian packages' copyright files, which name every author and
# licence of the package; the long licences they refer to follow in full.
set(debian_doc /usr/share/doc)
set(common_licenses /usr/share/common-licenses)
set(QUILLOP_LICENCE_PARTS
  "Qt 6: GNU LGPL 3=${debian_doc}/qt6-base-dev/copyright"
  "SDL2: zlib licence, with HIDAPI: BSD=${debian_doc}/libsdl2-dev/copyright"
  "cpp-httplib: MIT=${debian_doc}/libcpp-httplib-dev/copyright"
  "OpenSSL: Apache 2.0=${debian_doc}/libssl-dev/copyright"
  "zlib: zlib licence=${debian_doc}/zlib1g-dev/copyright"
  "Brotli: MIT=${debian_doc}/libbrotli-dev/copyright"
  "nlohmann/json: MIT=${debian_doc}/nlohmann-json3-dev/copyright"
  "stb_image: public domain or MIT=${debian_doc}/libstb-dev/copyright"
  "libpulse: GNU LGPL 2.1=${debian_doc}/libpulse-dev/copyright"
  "Xlib and X extensions: MIT/X11=${debian_doc}/libx11-dev/copyright|${debian_doc}/libxext-dev/copyright|${debian_doc}/libxss-dev/copyright|${debian_doc}/libsm-dev/copyright|${debian_doc}/libice-dev/copyright"
  "GNU C library: GNU LGPL 2.1=${debian_doc}/libc6-dev/copyright"
  "GCC runtime libraries: GPL 3 with the runtime library exception=${debian_doc}/libstdc++6/copyright"
  "Font \"Jersey 10\": SIL Open Font License 1.1=${CMAKE_CURRENT_LIST_DIR}/../assets/fonts/OFL.txt"
  "GNU General Public License, version 3=${common_licenses}/GPL-3"
  "GNU Lesser General Public License, version 3=${common_licenses}/LGPL-3"
  "GNU Lesser General Public License, version 2.1=${common_licenses}/LGPL-2.1"
  "Apache License, version 2.0=${common_licenses}/Apache-2.0")

# Every file the texts come from, for the build's dependencies.
set(QUILLOP_LICENCE_INPUTS)
foreach(part IN LISTS QUILLOP_LICENCE_PARTS)
  string(REGEX REPLACE "^[^=]*=" "" files "${part}")
  string(REPLACE "|" ";" files "${files}")
  list(APPEND QUILLOP_LICENCE_INPUTS ${files})
endforeach()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  foreach(file IN LISTS QUILLOP_LICENCE_INPUTS)
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "licence text ${file} is missing: install its Debian package "
                          "(tools/install-deps.sh)")
    endif()
  endforeach()
  return()
endif()

set(rule "--------------------------------------------------------------------------------")
set(text "Quillop: the licences of the parts it is built from\n\n")
string(APPEND text "Each part below gives its copyright notices and licence terms as its Debian\n"
                   "package states them; the GNU and Apache licences that they refer to follow\n"
                   "in full after the parts.\n")
foreach(part IN LISTS QUILLOP_LICENCE_PARTS)
  string(REGEX MATCH "^[^=]*" heading "${part}")
  string(REGEX REPLACE "^[^=]*=" "" files "${part}")
  string(REPLACE "|" ";" files "${files}")
  if(heading MATCHES "^GNU General Public License")
    string(APPEND text "\n\n${rule}\nFull texts of the licences named above\n${rule}\n")
  endif()
  string(APPEND text "\n\n${rule}\n${heading}\n${rule}\n")
  foreach(file IN LISTS files)
    file(READ "${file}" body)
    string(APPEND text "\n${body}")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
