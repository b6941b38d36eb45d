# Project-wide compile settings applied through lumarix_settings.
add_library(lumarix_settings INTERFACE)
target_compile_options(lumarix_settings INTERFACE
  -Wall -Wextra -Wpedantic
  # The numerical code states its rounding step by step; a fused multiply-add
  # would skip one and change results in the last place.
  -ffp-contract=off
  # Lets branch-free selects over computed values vectorise; no result changes.
  -fno-trapping-math)
if(LUMARIX_WERROR)
  target_compile_options(lumarix_settings INTERFACE -Werror)
endif()
if(LUMARIX_SANITIZE OR LUMARIX_FUZZ)
  target_compile_options(lumarix_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(lumarix_settings INTERFACE -fsanitize=address,undefined)
endif()
if(LUMARIX_FUZZ)
  # Coverage for libFuzzer in everything built, the engine first; only the fuzz targets link
  # libFuzzer itself (-fsanitize=fuzzer), the other programs run on ASan's own hooks.
  target_compile_options(lumarix_settings INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(LUMARIX_TSAN)
  target_compile_options(lumarix_settings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(lumarix_settings INTERFACE -fsanitize=thread)
endif()
