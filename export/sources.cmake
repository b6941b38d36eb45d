# The export module's sources, shared with the fuzzing build.
set(LUMARIX_EXPORT_SOURCES
  bit_depth.cpp
  chunked_deflate.cpp
  decode_limits.cpp
  encode_limits.cpp
  file_kind.cpp
  formats.cpp
  image_decoding.cpp
  image_encoding.cpp
  image_header.cpp
  image_writing.cpp
  interrupt_cleanup.cpp
  pixel_rows.cpp
  png_encoder.cpp
  png_filtered_rows.cpp
  png_filters.cpp
  safe_file_write.cpp
  socket_connection.cpp
  stb_codecs.cpp
  tga_layout.cpp
  tiff_alpha.cpp
  tiff_directory.cpp
  tiff_encoder.cpp
  tiff_memory_file.cpp
  write_all.cpp
  write_target.cpp)

