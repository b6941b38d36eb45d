// Fuzz target: the look file reader. Any input is a look or an InputError, and
// a look it reads writes back to the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "colour/failures.hpp"
#include "looks/look_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const lumarix::Look look = lumarix::parse_look(text);
        const std::string again = lumarix::look_json(look);
        if (lumarix::look_json(lumarix::parse_look(again)) != again) __builtin_trap();
    } catch (const lumarix::InputError&) {
    }
    return 0;
}
