// Boots in QEMU. A case says what to boot and what to expect; the emulator, its disk and its TPM are owned here.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "tests/rig/image.h"

/// What a boot showed.
struct boot_report {
  int exit_status;
  std::string console;
  std::filesystem::path folder;
  std::chrono::steady_clock::duration after_last_answer = {};

  /// The probe kernel's lines "name: value" and the memory that it saved. Asking for what is missing throws.
  bool has(const std::string& name) const;
  std::string text(const std::string& name) const;
  uint32_t number(const std::string& name) const;
  bytes saved(const std::string& name) const;
};

/// Whether the probe kernel ran to its end with exactly these bytes, with r0 = 0 and with the MMU and data cache off.
testing::AssertionResult kernel_ran(const boot_report& boot, const boot_image& image);

inline constexpr uint32_t virt_ram_start = 0x40000000;

/// A board with no firmware, on which the launcher enters the image.
struct bare_board {
  std::string machine = "none";  ///< "none" has RAM at 0; "virt" at virt_ram_start.
  std::string cpu = "cortex-a15";
  uint32_t load_address = 0x1000000;
  uint32_t entry_offset = 0;
  uint32_t cpsr = 0xd3;
  uint32_t r0 = 0x0badf00d;
  uint32_t r1 = 0x1234;
  uint32_t r2 = 0;
  std::map<uint32_t, bytes> memory = {};
  bool count_instructions = false;  ///< Makes the processor's clock advance by instructions alone.
};

boot_report boot(const bare_board& board, const bytes& image);

enum class firmware { edk2, u_boot };

/// QEMU's virt machine with real firmware.
struct firmware_board {
  firmware runs = firmware::edk2;
  bool hyp_mode = false;
  bool tpm = false;
  command devices = {};

  /// Handed to the firmware by the emulator itself.
  bytes image = {};
  std::string command_line = {};
  bytes initrd = {};

  /// The files of a FAT drive.
  std::map<std::string, bytes> disk = {};

  /// Prompts in their order, each with what to type at it.
  std::vector<std::pair<std::string, std::string>> dialogue = {};
};

boot_report boot(const firmware_board& board);

/// EDK2 with a drive of these files, at whose root its shell runs these commands.
firmware_board shell_board(const std::vector<std::string>& commands, std::map<std::string, bytes> files);
