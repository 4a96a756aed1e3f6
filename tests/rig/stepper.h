// Runs the built image an instruction at a time, playing the system-control coprocessor itself. That shows what QEMU
// cannot: any processor ID, and every cache operation in its order.
#pragma once

#include <unicorn/unicorn.h>

#include <functional>
#include <optional>

#include "tests/rig/image.h"

using operation_list = std::vector<std::string>;

class stepper {
 public:
  enum class outcome { returned, stopped, halted };

  /// The whole address space is RAM, and the processor an ARMv7 in supervisor mode.
  stepper(const boot_image& image, uint32_t load_address);
  stepper(const stepper&) = delete;
  stepper& operator=(const stepper&) = delete;
  ~stepper();

  /// Where a symbol lies in the loaded image.
  uint32_t at(const std::string& symbol) const { return load_address_ + image_[symbol]; }

  uint32_t reg(int number) const;
  void set_reg(int number, uint32_t value);
  bytes read(uint32_t address, size_t size) const;
  void write(uint32_t address, const bytes& content);

  /// Calls back before the instruction at an address runs.
  void watch(uint32_t address, std::function<void()> callback);
  void stop_at(uint32_t address);
  void watch_reads(std::function<void(uint32_t address)> callback);

  /// Runs, with the arguments from r0 on, until the code returns, reaches a stop or branches to itself.
  outcome run(uint32_t address, const std::vector<uint32_t>& arguments = {});

  /// Runs a routine that must return, and gives its r0.
  uint32_t call(const std::string& routine, const std::vector<uint32_t>& arguments = {});

  /// The engine has no HYP mode, so this only changes what a read of the CPSR answers.
  bool in_hyp_mode = false;

  /// Coprocessor registers by name.
  std::map<std::string, uint32_t> cp15;
  /// Bits of a register that a write cannot set.
  std::map<std::string, uint32_t> cp15_stuck_at_zero;

  /// Every coprocessor write so far, as "SCTLR=0x5" or "DSB", and every isb, hvc and eret. An eret returns.
  operation_list operations;

  /// What has reached the console sink.
  std::string console;

 private:
  void before_instruction(uint32_t address);
  bool play_instruction(uint32_t instruction);
  void play_read(const std::string& name, int target);
  void play_write(const std::string& name, uint32_t value, bool takes_value);
  void finish(outcome result);

  const boot_image& image_;
  uint32_t load_address_;
  char* memory_ = nullptr;
  uc_engine* engine_ = nullptr;
  std::multimap<uint32_t, std::function<void()>> watches_;
  std::vector<bool> may_be_watched_;
  std::function<void(uint32_t)> on_read_;
  std::optional<outcome> outcome_;
  std::string failure_;
  uint64_t instructions_left_ = 0;
  int dirty_rounds_ = 0;
};

struct memory_use {
  uint32_t heap;
  uint32_t stack;
};

/// The most heap and stack that a whole boot of the image takes.
memory_use measure_memory_use(const boot_image& image);
