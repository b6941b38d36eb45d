#pragma once
// Image files: decoding, the export format table and writing.

#include "export/bit_depth.hpp"
#include "export/decode_error.hpp"
#include "export/decode_limits.hpp"
#include "export/encode_limits.hpp"
#include "export/formats.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "export/image_writing.hpp"
#include "export/interrupt_cleanup.hpp"
#include "export/safe_file_write.hpp"
