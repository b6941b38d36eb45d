# The libraries of the PNG and TIFF encoders: zlib, libtiff and libdeflate.
find_package(ZLIB REQUIRED)
find_package(TIFF REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
set(LUMARIX_ENCODER_LIBRARIES ZLIB::ZLIB TIFF::TIFF PkgConfig::LIBDEFLATE)
