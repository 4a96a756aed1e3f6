// The XZ step: one stream of LZMA2, with or without the ARM branch converter, checked by CRC32 or not at all.
// Whatever follows the stream is ignored. Working memory comes from the heap and is all given back.
#pragma once

#include <cstdint>
#include <span>

/// Decodes into `output`, and nowhere beyond it. Returns null, or a message that says what is wrong.
const char* decode_xz_stream(std::span<const uint8_t> input, std::span<uint8_t> output);

/// Decodes as many bytes as the stream yields. Returns 0; or calls the hook with a message and returns -1.
extern "C" int32_t decode_xz_buffer(std::span<const uint8_t> input, uint8_t* output,
                                    void (*error_hook)(const char* message));
