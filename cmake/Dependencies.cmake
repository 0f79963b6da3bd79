# Every outside library the engine links, found through pkg-config, gathered in one interface target.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng16)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1)
pkg_check_modules(WMF REQUIRED IMPORTED_TARGET libwmf)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
find_library(GIF_LIBRARY gif REQUIRED)
find_library(STB_LIBRARY stb REQUIRED)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
find_package(Threads REQUIRED)
# Device libraries the platform layer loads at run time: only their headers are needed to build.
pkg_check_modules(EVDEV REQUIRED IMPORTED_TARGET libevdev)
find_path(X11_XLIB_INCLUDE_DIR X11/Xlib.h REQUIRED)
find_path(SANE_INCLUDE_DIR sane/sane.h REQUIRED)
# OpenCV's core and imgproc ship neither a pkg-config nor a CMake package file on Debian.
find_path(OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIBRARY opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIBRARY opencv_imgproc REQUIRED)

add_library(tav_deps INTERFACE)
target_link_libraries(tav_deps INTERFACE
  PkgConfig::DEFLATE PkgConfig::PNG PkgConfig::JPEG PkgConfig::TIFF PkgConfig::WEBP
  PkgConfig::LUA PkgConfig::WMF PkgConfig::FREETYPE PkgConfig::FONTCONFIG ${GIF_LIBRARY} ${STB_LIBRARY} ${CMAKE_DL_LIBS} Threads::Threads
  ${OPENCV_IMGPROC_LIBRARY} ${OPENCV_CORE_LIBRARY})
target_include_directories(tav_deps INTERFACE ${STB_INCLUDE_DIR} ${EVDEV_INCLUDE_DIRS} ${X11_XLIB_INCLUDE_DIR}
  ${SANE_INCLUDE_DIR})
# System include: the OpenCV headers are not warning-clean in C++20.
target_include_directories(tav_deps SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})

# Peers used only by the benchmarks.
pkg_check_modules(PIXMAN IMPORTED_TARGET pixman-1)
pkg_check_modules(MYPAINT IMPORTED_TARGET libmypaint)
pkg_check_modules(VIPS IMPORTED_TARGET vips)
