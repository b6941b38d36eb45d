/*
 * Takes the embedded colour profile out of a PNG, JPEG or TIFF held in memory. The file's
 * signature picks one reader, which walks the chunks, segments or directory and fills a
 * CarriedProfile with the profile bytes, how the colours are stored, and a damage text if
 * extraction failed. Lengths read from the file are compared with the bytes left before they are
 * used to take a view.
 */
#include "export/carried_profile.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "colour/icc_profiles.hpp"
#include "export/image_header.hpp"
#include "export/tiff_directory.hpp"

namespace lumarix {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Neither this nor be32 checks bounds; callers make sure the bytes exist first.
std::uint32_t be16(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 8 | b[at + 1];
}
std::uint32_t be32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

bool is(Bytes b, std::size_t at, const char* text, std::size_t n) {
    // The position is tested first, as the unsigned subtraction would wrap if it lay past the end.
    return at <= b.size() && b.size() - at >= n && std::memcmp(b.data() + at, text, n) == 0;
}

// The zlib stream inflated, at most kMaxIccBytes; nullopt with `why` set when it is damaged or
// longer.
std::optional<std::vector<std::uint8_t>> inflate_profile(Bytes packed, std::string& why) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        why = "zlib could not start";
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        const std::size_t done = out.size();
        // The output may grow one byte past the limit, which tells a profile of exactly
        // kMaxIccBytes from a longer one without inflating the rest.
        if (done >= kMaxIccBytes + 1) break;
        out.resize(std::min(kMaxIccBytes + 1, std::max<std::size_t>(4096, done * 2)));
        z.next_out = out.data() + done;
        z.avail_out = static_cast<uInt>(out.size() - done);
        status = inflate(&z, Z_NO_FLUSH);
        // Trims the buffer to what was written, so its size is the progress count for the next
        // round.
        out.resize(out.size() - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream stops short
        // Input remains, so zlib only lacked output room; the next round provides more.
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    inflateEnd(&z);
    // Tested before the status, because stopping at the limit can leave Z_OK, which would
    // otherwise be reported as a failure to inflate.
    if (out.size() > kMaxIccBytes) {
        why = "the iCCP chunk's profile is absurdly large";
        return std::nullopt;
    }
    if (status != Z_STREAM_END) {
        why = "the iCCP chunk's profile does not inflate";
        return std::nullopt;
    }
    return out;
}

CarriedProfile from_png(Bytes b) {
    CarriedProfile found;
    // After the 8-byte signature and the 8 bytes of chunk length and type, IHDR holds width,
    // height and bit depth, which puts the colour type at byte 25. Types 0 and 4 are grey without
    // and with alpha; the rest, palettes included, count as rgb.
    if (b.size() >= 26) {
        const int colour_type = b[25];
        found.stored =
            colour_type == 0 || colour_type == 4 ? StoredColours::grey : StoredColours::rgb;
    }
    std::optional<CarriedProfile> iccp;
    bool srgb = false;
    std::optional<std::uint32_t> gamma;
    std::optional<std::array<std::uint32_t, 8>> chrm;
    // A chunk takes at least 12 bytes: length, type and check value. This condition also keeps the
    // subtraction below from wrapping.
    for (std::size_t at = 8; at + 12 <= b.size();) {
        const std::uint64_t length = be32(b, at);
        if (length > b.size() - at - 12) break;
        const Bytes data = b.subspan(at + 8, length);
        if (is(b, at + 4, "IDAT", 4) || is(b, at + 4, "IEND", 4)) break;
        // Only the first iCCP chunk is used, even if it proves damaged.
        if (is(b, at + 4, "iCCP", 4) && !iccp) {
            iccp = CarriedProfile{};
            const auto name_end =
                std::find(data.begin(), data.begin() + std::min<std::size_t>(80, data.size()), 0);
            const std::size_t name_size = static_cast<std::size_t>(name_end - data.begin());
            // A name is 1 to 79 bytes, then a zero, a method byte and the zlib stream. For a
            // 4-byte name the method is at 5 and the stream at 6. If no zero was found, name_size
            // is 80 or the whole chunk, and either fails here.
            if (name_size == 0 || name_size >= 80 || name_size + 2 > data.size()) {
                iccp->damage = "the iCCP chunk is malformed";
            } else if (data[name_size + 1] != 0) {
                iccp->damage = "the iCCP chunk is compressed by an unknown method";
            } else if (auto icc = inflate_profile(data.subspan(name_size + 2), iccp->damage)) {
                iccp->icc = std::move(*icc);
            }
        } else if (is(b, at + 4, "sRGB", 4) && length == 1) {
            srgb = true;
        } else if (is(b, at + 4, "gAMA", 4) && length == 4) {
            gamma = be32(data, 0);
        } else if (is(b, at + 4, "cHRM", 4) && length == 32) {
            chrm.emplace();
            for (int i = 0; i < 8; ++i) (*chrm)[i] = be32(data, 4 * i);
        }
        at += 12 + length;
    }
    // A damaged iCCP chunk is returned as well, so its damage is reported instead of being hidden
    // by an sRGB or gAMA chunk.
    if (iccp) {
        iccp->stored = found.stored;
        return *iccp;
    }
    if (srgb) {
        const auto icc = working_profile_icc(Profile::sRGB);
        found.icc.assign(icc.begin(), icc.end());
        found.source = "the PNG sRGB chunk";
    } else if (gamma && chrm) {
        std::uint32_t values[8];
        std::copy(chrm->begin(), chrm->end(), values);
        found.icc = icc_of_gamma_and_chromaticities(*gamma, values);
        found.source = "the PNG gAMA and cHRM chunks";
        if (found.icc.empty()) found.damage = "they describe no colour space";
    }
    return found;
}

CarriedProfile from_jpeg(Bytes b) {
    CarriedProfile found;
    // One piece of a split profile; data is a view into the file's bytes, not a copy.
    struct Part {
        int number;
        Bytes data;
    };
    std::vector<Part> parts;
    int count = 0;
    bool counts_agree = true;
    for (std::size_t at = 2; at + 4 <= b.size();) {
        if (b[at] != 0xff) break;
        const int marker = b[at + 1];
        // A marker may be preceded by extra 0xff fill bytes, skipped one at a time.
        if (marker == 0xff) {
            ++at;
            continue;
        }
        // These markers stand alone, with no length field after them.
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        if (marker == 0xda || marker == 0xd9) break;
        const std::size_t length = be16(b, at + 2);
        // The length counts its own two bytes but not the marker. A length of 16 thus means 14
        // bytes of content, and the next marker is 18 bytes on.
        if (length < 2 || length > b.size() - at - 2) break;
        const Bytes segment = b.subspan(at + 4, length - 2);
        // The frame headers are 0xc0 to 0xcf except 0xc4, 0xc8 and 0xcc, which mean other things.
        // Precision, height and width take five bytes, so the component count is at index 5.
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && segment.size() >= 6) {
            found.stored = segment[5] == 1   ? StoredColours::grey
                           : segment[5] == 3 ? StoredColours::rgb
                                             : StoredColours::other;
        }
        // The 12 bytes compared include the terminating zero; the segment's number and the
        // declared count follow.
        if (marker == 0xe2 && segment.size() >= 14 && is(segment, 0, "ICC_PROFILE\0", 12)) {
            if (count != 0 && segment[13] != count) counts_agree = false;
            count = segment[13];
            parts.push_back({segment[12], segment.subspan(14)});
        }
        at += 2 + length;
    }
    if (parts.empty()) return found;
    std::sort(parts.begin(), parts.end(),
              [](const Part& x, const Part& y) { return x.number < y.number; });
    bool in_order = counts_agree && static_cast<int>(parts.size()) == count;
    // After sorting, a duplicate shows up as a gap: 1, 1, 3 fails at the second part, although the
    // count is right.
    for (std::size_t i = 0; in_order && i < parts.size(); ++i) {
        in_order = parts[i].number == static_cast<int>(i) + 1;
    }
    if (!in_order) {
        found.damage = "its ICC_PROFILE segments are missing or misnumbered (" +
                       std::to_string(parts.size()) + " found, " + std::to_string(count) +
                       " declared)";
        return found;
    }
    for (const Part& p : parts) found.icc.insert(found.icc.end(), p.data.begin(), p.data.end());
    return found;
}

CarriedProfile from_tiff(Bytes b) {
    CarriedProfile found;
    const std::optional<TiffDirectory> dir = read_first_tiff_directory(b);
    if (!dir) return found;
    if (const TiffEntry* e = dir->find(262)) {
        const std::optional<std::uint64_t> photometric = dir->value(b, *e);
        // An unreadable value equals neither number and leaves the stored colours at their
        // default, as do 2 (RGB), 3 (palette) and 6 (YCbCr).
        if (photometric == 0u || photometric == 1u) {
            found.stored = StoredColours::grey;
        } else if (photometric && *photometric != 2 && *photometric != 3 && *photometric != 6) {
            found.stored = StoredColours::other;
        }
    }
    const TiffEntry* icc = dir->find(34675);
    if (!icc) return found;
    // Types 1 and 7 both have one-byte elements, so the entry's count is also the size in bytes.
    if (icc->type != 1 && icc->type != 7) {
        found.damage = "its profile tag is of the wrong type";
    } else if (icc->count > kMaxIccBytes) {
        found.damage = "its profile is absurdly large";
    } else if (icc->values_at > b.size() || icc->count > b.size() - icc->values_at) {
        found.damage = "its profile runs past the end of the file";
    } else {
        const Bytes data = b.subspan(icc->values_at, icc->count);
        found.icc.assign(data.begin(), data.end());
    }
    return found;
}

}  // namespace

CarriedProfile read_carried_profile(std::span<const std::uint8_t> file) {
    // TGA stands in for an unrecognised signature and leads to the empty result.
    switch (signature_kind(file).value_or(FileType::TGA)) {
        case FileType::PNG:
            return from_png(file);
        case FileType::JPEG:
            return from_jpeg(file);
        case FileType::TIFF:
            return from_tiff(file);
        default:
            return {};
    }
}

}  // namespace lumarix
