// The devices that a test can plug into the fake firmware.
#pragma once

#include "tests/fake/firmware.h"
#include "uefi/graphics.h"

using display_mode = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

/// With no more pixels to a scan line than are shown.
display_mode mode_of(uint32_t width, uint32_t height, int32_t format, EFI_PIXEL_BITMASK masks = {});

/// Starts in mode 0.
void add_display(const std::vector<display_mode>& modes, uint64_t frame_buffer = 0x10000000, bool is_console = false);

/// Its raw algorithm yields 'R's and its default one 'D's.
void add_rng();

struct fake_tpm_log {
  uint32_t format;
  uint64_t start;
  uint64_t last_entry;
};

struct fake_measurement {
  bytes data;
  bytes event;
};

/// Returns the list to which each measurement is added.
const std::vector<fake_measurement>& add_tpm(fake_tpm_log log = {});

/// Returns its command register. The calls that concern it carry its name.
const uint16_t& add_pci_function(const std::string& name, uint32_t bus, uint16_t kind, uint16_t command);

void add_memory_attributes(uint64_t attributes);
