#pragma once

#include <cstdint>

/// Where RAM starts according to the boot loader's device tree, or `guess` when `tree` is no tree that can be used.
/// Runs before the address fix-up, so it touches no global.
extern "C" uint32_t detect_ram_start(uint32_t guess, const void* tree);
