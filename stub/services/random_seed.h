#pragma once

#include <span>

#include "uefi/base.h"

/// Joins, in this order, 32 bytes from the firmware's generator, the "RandomSeed" variable and the seed of an earlier
/// boot stage into the kernel's seed table. The last two are destroyed, so that no seed is ever used twice.
EFI_STATUS install_random_seed_table();

/// Fills the buffer with the generator's default algorithm.
EFI_STATUS fill_from_rng(std::span<uint8_t> buffer);
