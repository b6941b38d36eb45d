#include "export/deflate_blocks.hpp"

#include <array>
#include <cstring>

#include "export/image_encoding.hpp"

namespace lumarix {
namespace {

[[noreturn]] void malformed() {
    throw EncodeError("the compressor made a deflate stream that could not be read back");
}

constexpr int kMaxCodeBits = 15;

// Reads the stream's bits through a 64-bit buffer that is refilled a word at a time.
class BitReader {
  public:
    explicit BitReader(std::span<const std::uint8_t> bytes)
        : begin_(bytes.data()), next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    // Makes at least 56 bits ready. Words are read past the end, into the slack that follows
    // the stream; a read of more than the stream holds is refused.
    void refill() {
        if (next_ > end_ + 8) malformed();
        std::uint64_t word;
        std::memcpy(&word, next_, sizeof word);
        buffer_ |= word << count_;
        next_ += (63 - count_) >> 3;
        count_ |= 56;
    }
    // The next `n` ready bits, not consumed.
    std::uint32_t peek(unsigned n) const {
        return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << n) - 1));
    }
    void consume(unsigned n) {
        buffer_ >>= n;
        count_ -= n;
    }
    std::uint32_t take(unsigned n) {
        if (count_ < n) refill();
        const std::uint32_t v = peek(n);
        consume(n);
        return v;
    }
    void to_byte_boundary() { consume(count_ & 7); }
    // Moves on `bytes` whole bytes from a byte boundary.
    void skip_bytes(std::uint64_t bytes) {
        const std::uint64_t at = position() / 8 + bytes;
        if (at > static_cast<std::uint64_t>(end_ - begin_)) malformed();
        next_ = begin_ + at;
        buffer_ = 0;
        count_ = 0;
    }
    std::uint64_t position() const {
        return 8 * static_cast<std::uint64_t>(next_ - begin_) - count_;
    }
    bool overrun() const { return position() > 8 * static_cast<std::uint64_t>(end_ - begin_); }

  private:
    const std::uint8_t* begin_;
    const std::uint8_t* next_;
    const std::uint8_t* end_;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

// A canonical Huffman code: a table over the next kFastBits bits for the short codes, and the
// counts and sorted symbols of every length for the rest.
class HuffmanCode {
  public:
    static constexpr int kFastBits = 10;

    HuffmanCode(const std::uint8_t* lengths, int symbols) {
        for (int s = 0; s < symbols; ++s) ++count_[lengths[s]];
        count_[0] = 0;
        std::array<int, kMaxCodeBits + 2> offset{};
        int left = 1;  // codes still free at each length, to refuse an oversubscribed code
        for (int len = 1; len <= kMaxCodeBits; ++len) {
            left = 2 * left - count_[len];
            if (left < 0) malformed();
            offset[len + 1] = offset[len] + count_[len];
        }
        for (int s = 0; s < symbols; ++s) {
            if (lengths[s] != 0) sorted_[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
        }
        // Fill the fast table: walk the codes in canonical order.
        int code = 0, index = 0;
        for (int len = 1; len <= kMaxCodeBits; ++len) {
            for (int k = 0; k < count_[len]; ++k, ++code, ++index) {
                if (len > kFastBits) continue;
                const int reversed = reverse(code, len);
                const auto entry = static_cast<std::uint16_t>(sorted_[index] << 4 | len);
                for (int fill = reversed; fill < (1 << kFastBits); fill += 1 << len) {
                    fast_[fill] = entry;
                }
            }
            code <<= 1;
        }
    }

    // Decodes one symbol; at least 15 bits must be ready.
    int decode(BitReader& in) const {
        const std::uint16_t entry = fast_[in.peek(kFastBits)];
        if (entry != 0) {
            in.consume(entry & 15u);
            return entry >> 4;
        }
        // A longer code, one bit at a time.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxCodeBits; ++len) {
            code |= static_cast<int>(in.peek(1));
            in.consume(1);
            const int count = count_[len];
            if (code - first < count) return sorted_[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        malformed();
    }

  private:
    static int reverse(int code, int len) {
        int r = 0;
        for (int i = 0; i < len; ++i) r |= ((code >> i) & 1) << (len - 1 - i);
        return r;
    }

    std::array<int, kMaxCodeBits + 1> count_{};
    std::array<std::uint16_t, 288> sorted_{};
    std::array<std::uint16_t, 1 << kFastBits> fast_{};
};

constexpr std::array<std::uint8_t, 29> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> kDistanceExtraBits = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                             4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                             9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Reads the codes of one compressed block up to and including its end-of-block code. A symbol
// with its extra bits and its distance's takes at most 48 bits, so one refill serves each.
void skip_codes(BitReader& in, const HuffmanCode& literals, const HuffmanCode& distances) {
    for (;;) {
        in.refill();
        const int symbol = literals.decode(in);
        if (symbol < 256) continue;
        if (symbol == 256) break;
        if (symbol > 285) malformed();
        in.consume(kLengthExtraBits[static_cast<std::size_t>(symbol - 257)]);
        const int distance = distances.decode(in);
        if (distance >= 30) malformed();
        in.consume(kDistanceExtraBits[static_cast<std::size_t>(distance)]);
    }
    if (in.overrun()) malformed();
}

void skip_fixed_block(BitReader& in) {
    std::array<std::uint8_t, 288> lengths{};
    for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    std::array<std::uint8_t, 30> distance_lengths{};
    distance_lengths.fill(5);
    skip_codes(in, HuffmanCode(lengths.data(), 288), HuffmanCode(distance_lengths.data(), 30));
}

void skip_dynamic_block(BitReader& in) {
    const int literal_count = static_cast<int>(in.take(5)) + 257;
    const int distance_count = static_cast<int>(in.take(5)) + 1;
    const int length_code_count = static_cast<int>(in.take(4)) + 4;
    if (literal_count > 286 || distance_count > 30) malformed();
    static constexpr std::array<int, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                   11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> length_lengths{};
    for (int k = 0; k < length_code_count; ++k) {
        length_lengths[static_cast<std::size_t>(kOrder[static_cast<std::size_t>(k)])] =
            static_cast<std::uint8_t>(in.take(3));
    }
    const HuffmanCode length_code(length_lengths.data(), 19);
    std::array<std::uint8_t, 286 + 30> lengths{};
    const int total = literal_count + distance_count;
    for (int k = 0; k < total;) {
        in.refill();
        const int symbol = length_code.decode(in);
        if (symbol < 16) {
            lengths[static_cast<std::size_t>(k++)] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        int times = 0;
        if (symbol == 16) {
            if (k == 0) malformed();
            repeated = lengths[static_cast<std::size_t>(k - 1)];
            times = 3 + static_cast<int>(in.take(2));
        } else if (symbol == 17) {
            times = 3 + static_cast<int>(in.take(3));
        } else {
            times = 11 + static_cast<int>(in.take(7));
        }
        if (k + times > total) malformed();
        while (times-- > 0) lengths[static_cast<std::size_t>(k++)] = repeated;
    }
    if (lengths[256] == 0) malformed();  // a block needs its end-of-block code
    skip_codes(in, HuffmanCode(lengths.data(), literal_count),
               HuffmanCode(lengths.data() + literal_count, distance_count));
}

}  // namespace

FinalBlock find_final_block(std::span<const std::uint8_t> bytes) {
    BitReader in(bytes);
    for (;;) {
        const std::uint64_t header = in.position();
        const bool final = in.take(1) != 0;
        switch (in.take(2)) {
            case 0: {
                in.to_byte_boundary();
                const std::uint32_t length = in.take(16);
                if ((length ^ in.take(16)) != 0xFFFF) malformed();
                in.skip_bytes(length);
                break;
            }
            case 1:
                skip_fixed_block(in);
                break;
            case 2:
                skip_dynamic_block(in);
                break;
            default:
                malformed();
        }
        if (in.overrun()) malformed();
        if (final) return {header, in.position()};
    }
}

std::size_t make_stream_continuable(std::uint8_t* stream, std::size_t size) {
    const FinalBlock block = find_final_block({stream, size});
    if ((block.end_bit + 7) / 8 != size) malformed();
    stream[block.header_bit >> 3] &= static_cast<std::uint8_t>(~(1u << (block.header_bit & 7)));
    // An empty stored block: BFINAL 0 and type 00 in the three bits after the end, zeros to the
    // byte boundary, then LEN 0 and NLEN 0xFFFF.
    const std::uint64_t stored_end = block.end_bit + 3;
    std::size_t length = static_cast<std::size_t>((stored_end + 7) / 8);
    stream[block.end_bit >> 3] &= static_cast<std::uint8_t>((1u << (block.end_bit & 7)) - 1);
    for (std::size_t k = static_cast<std::size_t>(block.end_bit >> 3) + 1; k < length; ++k) {
        stream[k] = 0;
    }
    for (const int b : {0x00, 0x00, 0xFF, 0xFF}) stream[length++] = static_cast<std::uint8_t>(b);
    return length;
}

}  // namespace lumarix
