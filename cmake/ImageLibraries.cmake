# The image libraries of export/ beside OpenCV: zlib, libtiff and libdeflate for the PNG and TIFF
# encoders and readers, ISA-L's inflater for a PNG's data in one stream, libpng for the PNG files
# our reader leaves, and stb's headers for TGA.
find_package(ZLIB REQUIRED)
find_package(TIFF REQUIRED)
find_package(PNG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(LIBISAL REQUIRED IMPORTED_TARGET libisal)
set(LUMARIX_ENCODER_LIBRARIES ZLIB::ZLIB TIFF::TIFF PNG::PNG PkgConfig::LIBDEFLATE PkgConfig::LIBISAL)

# stb_image and stb_image_write are compiled into the engine from their headers
# (export/stb_codecs.cpp), so only the folder of the headers is needed. Debian's libstb-dev has
# them in /usr/include/stb, named by its stb.pc, whose -lstb is not wanted.
pkg_check_modules(PC_STB QUIET stb)
find_path(LUMARIX_STB_INCLUDE_DIR stb_image.h HINTS ${PC_STB_INCLUDE_DIRS} PATH_SUFFIXES stb
          DOC "Folder holding stb_image.h and stb_image_write.h")
if(NOT LUMARIX_STB_INCLUDE_DIR OR NOT EXISTS "${LUMARIX_STB_INCLUDE_DIR}/stb_image_write.h")
  message(FATAL_ERROR "stb_image.h and stb_image_write.h not found (LUMARIX_STB_INCLUDE_DIR="
                      "${LUMARIX_STB_INCLUDE_DIR}): install libstb-dev (apt-get install libstb-dev), "
                      "or set LUMARIX_STB_INCLUDE_DIR to the folder that holds both")
endif()

# libjpeg (libjpeg-turbo's, as OpenCV uses) for our JPEG reader (export/jpeg_decoder.cpp).
find_package(JPEG REQUIRED)
set(LUMARIX_DECODER_LIBRARIES JPEG::JPEG)
