// Decodes one image file once, for timing whole runs against other programs (hyperfine;
// bench/jpeg_decode.sh):  decode-file ours|opencv|nothing FILE [WORKERS]
//   ours     our decoder (decode_image_file): the file read, decoded and checked as
//            lumarix-match reads its inputs; with WORKERS, a JPEG on that many threads
//   opencv   OpenCV's imread in its colour mode, the way our decoder read files before
//   nothing  the program started and ended: what loading its libraries costs
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "export/image_decoding.hpp"
#include "export/jpeg_decoder.hpp"

int main(int argc, char** argv) {
    const std::string how = argc == 3 || argc == 4 ? argv[1] : "";
    if (how != "ours" && how != "opencv" && how != "nothing") {
        std::fprintf(stderr, "usage: decode-file ours|opencv|nothing FILE [WORKERS]\n");
        return 2;
    }
    try {
        if (how == "nothing") return 0;
        if (how == "opencv") return cv::imread(argv[2], cv::IMREAD_COLOR).empty() ? 1 : 0;
        if (argc == 3) return lumarix::decode_image_file(argv[2]).empty() ? 1 : 0;
        std::ifstream in(argv[2], std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        return lumarix::decode_jpeg(bytes, lumarix::kMaxImagePixels, std::atoi(argv[3])).empty();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "decode-file: %s\n", e.what());
        return 1;
    }
}
