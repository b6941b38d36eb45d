/*
 * Writes an array as a text header followed by raw bytes, and reads such a file back into an
 * NpyArray that owns its bytes. The header is a Python dict: write_npy joins it from strings, and
 * read_npy searches it for the keys it needs instead of parsing Python. Both take the element size
 * from npy_item_size, so a new element type has to be added there.
 */
#pragma once
// NumPy's .npy files (format 1.0 to 3.0), for handing images to and from the
// Python peers of the method measures: little-endian float32 ('<f4') or bytes
// ('|u1'), C order, any shape.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumarix::bench {

struct NpyArray {
    std::string descr;  // "<f4" or "|u1"
    std::vector<std::int64_t> shape;
    std::vector<char> data;

    // An empty shape gives 1, as a NumPy scalar holds one element; a dimension of 0 gives 0. Shape
    // {2, 3} gives 6.
    std::int64_t count() const {
        return std::accumulate(shape.begin(), shape.end(), std::int64_t{1},
                               [](std::int64_t a, std::int64_t b) { return a * b; });
    }
    // A view into data that does not look at descr: the caller makes sure it is "<f4". The pointer
    // lasts only until data is resized or destroyed.
    const float* floats() const { return reinterpret_cast<const float*>(data.data()); }
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(data.data()); }
};

inline std::size_t npy_item_size(const std::string& descr) {
    if (descr == "<f4") return 4;
    if (descr == "|u1") return 1;
    throw std::runtime_error("npy: unsupported element type " + descr);
}

inline void write_npy(const std::filesystem::path& path, const std::string& descr,
                      const std::vector<std::int64_t>& shape, const void* data) {
    std::string dims;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        dims += std::to_string(shape[i]);
        // A shape of one dimension keeps its comma, since Python reads (5, ) as a tuple but (5) as
        // a plain number.
        if (i + 1 < shape.size() || shape.size() == 1) dims += ", ";
    }
    std::string header =
        "{'descr': '" + descr + "', 'fortran_order': False, 'shape': (" + dims + "), }";
    // Magic, version, length, header and its newline, padded to 64 bytes.
    const std::size_t unpadded = 10 + header.size() + 1;
    // For "<f4" and shape {2, 3} the text has 59 characters, so unpadded is 70, 58 spaces follow
    // and the data starts at byte 128. The outer remainder turns 64 spaces into none when the
    // length already fits.
    header.append((64 - unpadded % 64) % 64, ' ');
    header += '\n';
    std::ofstream out(path, std::ios::binary);
    const char magic[8] = {'\x93', 'N', 'U', 'M', 'P', 'Y', 1, 0};
    out.write(magic, 8);
    const auto len = static_cast<std::uint16_t>(header.size());
    const char len_bytes[2] = {static_cast<char>(len & 0xff), static_cast<char>(len >> 8)};
    out.write(len_bytes, 2);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::int64_t count = 1;
    for (const std::int64_t d : shape) count *= d;
    out.write(
        static_cast<const char*>(data),
        static_cast<std::streamsize>(count * static_cast<std::int64_t>(npy_item_size(descr))));
    if (!out) throw std::runtime_error("npy: cannot write " + path.string());
}

inline NpyArray read_npy(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("npy: cannot open " + path.string());
    char magic[8];
    in.read(magic, 8);
    if (!in || std::memcmp(magic, "\x93NUMPY", 6) != 0) {
        throw std::runtime_error("npy: not an npy file: " + path.string());
    }
    std::uint32_t header_len = 0;
    unsigned char len_bytes[4] = {};
    const int len_size = magic[6] == 1 ? 2 : 4;
    in.read(reinterpret_cast<char*>(len_bytes), len_size);
    // The length is little-endian, so the loop goes from the highest byte down: 0x76 0x00 gives
    // 118.
    for (int i = len_size - 1; i >= 0; --i) header_len = header_len << 8 | len_bytes[i];
    std::string header(header_len, '\0');
    in.read(header.data(), header_len);

    const auto value_after = [&](const std::string& key) {
        const std::size_t at = header.find("'" + key + "'");
        if (at == std::string::npos) throw std::runtime_error("npy: no " + key + " in header");
        return header.substr(header.find(':', at) + 1);
    };
    NpyArray array;
    const std::string d = value_after("descr");
    const std::size_t q1 = d.find('\'');
    array.descr = d.substr(q1 + 1, d.find('\'', q1 + 1) - q1 - 1);
    // For " False" find returns 1; when the word is absent it returns npos, which is also above 2.
    if (value_after("fortran_order").find("False") > 2) {
        throw std::runtime_error("npy: Fortran order is not read: " + path.string());
    }
    std::string s = value_after("shape");
    s = s.substr(s.find('(') + 1, s.find(')') - s.find('(') - 1);
    std::stringstream dims(s);
    for (std::string item; std::getline(dims, item, ',');) {
        // The trailing comma of "(5, )" leaves an item without a digit, which is skipped; "()"
        // leaves the shape empty.
        if (item.find_first_of("0123456789") != std::string::npos) {
            array.shape.push_back(std::stoll(item));
        }
    }
    array.data.resize(static_cast<std::size_t>(array.count()) * npy_item_size(array.descr));
    in.read(array.data.data(), static_cast<std::streamsize>(array.data.size()));
    if (!in) throw std::runtime_error("npy: short file " + path.string());
    return array;
}

}  // namespace lumarix::bench
