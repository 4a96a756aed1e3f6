// What the stub reads from the processor and from the linked image. The host tests bring their own.
#pragma once

#include <cstdint>

extern "C" {

uint32_t read_cpsr();
uint32_t read_sctlr();
uint32_t read_hsctlr();  ///< In HYP mode only.
uint32_t read_id_mmfr0();

/// The kernel's uncompressed size.
uint32_t read_payload_size_word();
}
