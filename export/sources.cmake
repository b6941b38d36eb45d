# The export module's sources, shared with the fuzzing build.
set(LUMARIX_EXPORT_SOURCES
  bit_depth.cpp
  decode_limits.cpp
  encode_limits.cpp
  file_kind.cpp
  formats.cpp
  image_decoding.cpp
  image_encoding.cpp
  image_header.cpp
  image_writing.cpp
  safe_file_write.cpp
  stb_codecs.cpp
  tga_layout.cpp
  tiff_alpha.cpp
  tiff_directory.cpp)
