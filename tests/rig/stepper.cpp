/*
 * Executes the image's ARM code in the Unicorn engine, with a hook that sees each instruction
 * before it runs. The hook calls the watches for that address, counts down a budget, and then
 * either lets the engine go on or plays the instruction itself and steps over it. Coprocessor
 * state lives in the cp15 map, and what was played is logged in operations for a test to compare.
 * A run ends when finish notes an outcome and stops the engine; run then returns that outcome or
 * throws. Registers, memory, cp15 and the log carry over from one run to the next.
 */
#include "tests/rig/stepper.h"

#include <sys/mman.h>

#include <cstring>

#include "arm/status_registers.h"
#include "image_layout.h"
#include "runtime/address.h"

namespace {

// run puts this into lr, and a watch at this address takes the arrival there as the routine's
// return.
constexpr uint32_t return_address = 0xdead0000;
// Granted afresh to each run, so that an endless loop ends in an exception.
constexpr uint64_t instruction_limit = 400'000'000;
// One flag for each address modulo 64 KiB spares most instructions the search in the map. The
// addresses 0x8000 and 0x18000 share a flag, which costs a needless search but never a wrong
// callback.
constexpr size_t watch_filter_size = 0x10000;

constexpr int sp = 13;
constexpr int lr = 14;
constexpr int pc = 15;
constexpr uint32_t zero_flag = 1 << 30;

// The low 24 bits say -2 words, and the pc reads two words ahead, so the branch lands on itself.
constexpr uint32_t branch_to_self = 0xeafffffe;
constexpr uint32_t isb = 0xf57ff06f;
constexpr uint32_t hvc_0 = 0xe1400070;
constexpr uint32_t eret = 0xe160006e;

// The four numbers by which an instruction picks a coprocessor register or operation. The name is
// both the key in cp15 and the text in the log. Where takes_value is false, the operand has to be
// zero and is not logged.
struct cp15_location {
  uint32_t opc1, crn, crm, opc2;
  const char* name;
  bool takes_value = true;
};

// Written out afresh from the architecture manuals, so that a slip in the image's own list shows. The protection
// unit's registers that share an encoding with the MMU's go by the MMU's names.
constexpr cp15_location cp15_locations[] = {
    {0, 0, 0, 0, "MIDR"},
    {0, 0, 0, 1, "CTR"},
    {0, 0, 0, 5, "MPIDR"},
    {0, 0, 1, 1, "ID_PFR1"},
    {0, 0, 1, 4, "ID_MMFR0"},
    {0, 0, 1, 5, "ID_MMFR1"},
    {0, 1, 0, 0, "SCTLR"},
    {0, 2, 0, 0, "TTBR0"},
    {0, 2, 0, 1, "I_CACHEABLE"},
    {0, 2, 0, 2, "TTBCR"},
    {0, 3, 0, 0, "DACR"},
    {0, 5, 0, 0, "D_PERMISSIONS"},
    {0, 5, 0, 1, "I_PERMISSIONS"},
    {0, 6, 7, 0, "D_REGION7"},
    {0, 6, 7, 1, "I_REGION7"},
    {0, 7, 0, 0, "invalidate V3", false},
    {0, 7, 5, 0, "invalidate I", false},
    {0, 7, 5, 4, "ISB", false},
    {0, 7, 5, 6, "invalidate BP", false},
    {0, 7, 6, 0, "invalidate D", false},
    {0, 7, 7, 0, "invalidate I+D", false},
    {0, 7, 10, 4, "DSB", false},
    {0, 7, 14, 0, "clean D", false},
    {0, 7, 14, 1, "clean line"},
    {0, 7, 14, 2, "clean index"},
    {0, 7, 14, 3, "test and clean"},
    {0, 7, 15, 0, "clean unified", false},
    {0, 8, 7, 0, "invalidate TLB", false},
    {4, 0, 0, 0, "VPIDR"},
    {4, 0, 0, 5, "VMPIDR"},
    {4, 1, 0, 0, "HSCTLR"},
    {4, 1, 1, 0, "HCR"},
    {4, 1, 1, 1, "HDCR"},
    {4, 1, 1, 2, "HCPTR"},
    {4, 1, 1, 3, "HSTR"},
    {4, 12, 0, 0, "HVBAR"},
    {4, 12, 9, 5, "ICC_HSRE"},
    {4, 12, 11, 0, "ICH_HCR"},
};

uint32_t field(uint32_t instruction, int shift, int width) { return instruction >> shift & ((1U << width) - 1); }

// The mask leaves out the condition and bit 20, the direction, so reads and writes match under any
// condition.
bool is_cp15_transfer(uint32_t instruction) { return (instruction & 0x0f000f10) == 0x0e000f10; }

bool is_cpsr_read(uint32_t instruction) { return (instruction & 0xffff0fff) == 0xe10f0000; }

// Compares the four fields with the table. For 0xee070f9a they are 0, 7, 10 and 4, which is the
// row "DSB". Gives null for an encoding that has no row.
const cp15_location* find_location(uint32_t instruction) {
  for (const cp15_location& location : cp15_locations) {
    if (location.opc1 == field(instruction, 21, 3) && location.crn == field(instruction, 16, 4) &&
        location.crm == field(instruction, 0, 4) && location.opc2 == field(instruction, 5, 3)) {
      return &location;
    }
  }
  return nullptr;
}

int unicorn_register(int number) {
  if (number == sp) return UC_ARM_REG_SP;
  if (number == lr) return UC_ARM_REG_LR;
  return number == pc ? UC_ARM_REG_PC : UC_ARM_REG_R0 + number;
}

void check(uc_err error) {
  if (error != UC_ERR_OK) throw std::runtime_error(uc_strerror(error));
}

}  // namespace

// The engine never frees its note of which bytes of a page hold code, once such a page has been written to.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() { return "leak:libunicorn"; }

stepper::stepper(const boot_image& image, uint32_t load_address)
    : cp15({{"MIDR", 0x412fc0f1}, {"CTR", 0x8444c004}, {"ID_MMFR0", 0x10201105}, {"SCTLR", 0xc50078}}),
      image_(image),
      load_address_(load_address),
      may_be_watched_(watch_filter_size) {
  // The mapping reads as zeros, and a page takes real memory only once it is touched, so spanning
  // the whole address space is cheap.
  memory_ = static_cast<char*>(
      mmap(nullptr, address_space_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &engine_));
  check(uc_ctl_set_cpu_model(engine_, UC_CPU_ARM_CORTEX_A15));
  check(uc_mem_map_ptr(engine_, 0, address_space_size, UC_PROT_ALL, memory_));

  const uc_cb_hookcode_t on_code = [](uc_engine*, uint64_t address, uint32_t, void* self) {
    static_cast<stepper*>(self)->before_instruction(static_cast<uint32_t>(address));
  };
  uc_hook hook = 0;
  // A range whose start lies above its end, here 1 to 0, makes the hook cover all addresses.
  check(uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), this, 1, 0));

  write(load_address, image.file);
  // Lets a single routine be called without the startup code that would set up a stack.
  set_reg(sp, at("stack_top"));
  watch(return_address, [this] { finish(outcome::returned); });
  watch(at("put_console_char"), [this] { console += static_cast<char>(reg(0)); });
}

stepper::~stepper() {
  // The engine works in this mapping, so it has to be closed first.
  uc_close(engine_);
  munmap(memory_, address_space_size);
}

uint32_t stepper::reg(int number) const {
  uint32_t value = 0;
  uc_reg_read(engine_, unicorn_register(number), &value);
  return value;
}

void stepper::set_reg(int number, uint32_t value) { uc_reg_write(engine_, unicorn_register(number), &value); }

// Copies from the host's mapping and not through the engine, so it does not trigger a callback of
// watch_reads. The range has to lie within the address space.
bytes stepper::read(uint32_t address, size_t size) const { return {memory_ + address, size}; }

void stepper::write(uint32_t address, const bytes& content) { content.copy(memory_ + address, content.size()); }

void stepper::watch(uint32_t address, std::function<void()> callback) {
  may_be_watched_[address % watch_filter_size] = true;
  watches_.emplace(address, std::move(callback));
}

void stepper::stop_at(uint32_t address) {
  watch(address, [this] { finish(outcome::stopped); });
}

void stepper::watch_reads(std::function<void(uint32_t)> callback) {
  on_read_ = std::move(callback);
  const uc_cb_hookmem_t on_memory = [](uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* self) {
    static_cast<stepper*>(self)->on_read_(static_cast<uint32_t>(address));
  };
  uc_hook hook = 0;
  check(uc_hook_add(engine_, &hook, UC_HOOK_MEM_READ, reinterpret_cast<void*>(on_memory), this, 1, 0));
}

stepper::outcome stepper::run(uint32_t address, const std::vector<uint32_t>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i) set_reg(static_cast<int>(i), arguments[i]);
  set_reg(lr, return_address);
  outcome_.reset();
  instructions_left_ = instruction_limit;
  // The end address 1 is never reached, as ARM instructions lie at multiples of four. The zeros
  // set no time or instruction limit, which leaves the stopping to finish.
  check(uc_emu_start(engine_, address, 1, 0, 0));
  // A failure outweighs the outcome that was noted with it. It is never cleared, so further runs
  // of the same stepper throw too.
  if (!failure_.empty() || !outcome_) throw std::runtime_error("stuck at " + hex(reg(pc)) + ": " + failure_);
  return *outcome_;
}

uint32_t stepper::call(const std::string& routine, const std::vector<uint32_t>& arguments) {
  if (run(at(routine), arguments) != outcome::returned) throw std::runtime_error(routine + " did not return");
  return reg(0);
}

void stepper::finish(outcome result) {
  outcome_ = result;
  uc_emu_stop(engine_);
}

// Watches come first, since a callback may end the run, and an ended run must not play or log the
// instruction it stopped at.
void stepper::before_instruction(uint32_t address) {
  if (may_be_watched_[address % watch_filter_size]) {
    for (auto [watch, end] = watches_.equal_range(address); watch != end; ++watch) watch->second();
  }
  if (--instructions_left_ == 0) failure_ = "too many instructions";
  // A failure noted while playing one instruction takes effect here, at the next one.
  if (!failure_.empty()) finish(outcome::halted);
  if (outcome_) return;

  uint32_t instruction = 0;
  memcpy(&instruction, memory_ + address, sizeof instruction);
  if (instruction == branch_to_self) {
    finish(outcome::halted);
  } else if (instruction == eret) {
    operations.emplace_back("eret");
    finish(outcome::returned);
  } else if (play_instruction(instruction)) {
    // Moving the pc from within the hook makes the engine skip the instruction, which has been
    // played already.
    set_reg(pc, address + 4);
  }
}

// Returns true if the instruction was dealt with here and must not reach the engine.
bool stepper::play_instruction(uint32_t instruction) {
  if (instruction == isb || instruction == hvc_0) {
    operations.emplace_back(instruction == isb ? "isb" : "hvc");
    return true;
  }
  const auto arm_register = static_cast<int>(field(instruction, 12, 4));
  if (in_hyp_mode && is_cpsr_read(instruction)) {
    set_reg(arm_register, PSR_MODE_HYP | PSR_A | PSR_I | PSR_F);
    return true;
  }
  if (!is_cp15_transfer(instruction)) return false;

  constexpr uint32_t always = 0xe;
  const cp15_location* const location = find_location(instruction);
  // The flags are not looked at here, so a conditional transfer cannot be played faithfully and is
  // refused. An operation that the image newly uses needs a row in the table first.
  if (location == nullptr || field(instruction, 28, 4) != always) {
    failure_ = "unknown or conditional coprocessor instruction " + hex(instruction);
  } else if (field(instruction, 20, 1) != 0) {
    play_read(location->name, arm_register);
  } else {
    play_write(location->name, reg(arm_register), location->takes_value);
  }
  return true;
}

void stepper::play_read(const std::string& name, int target) {
  // A register that was neither preset nor written reads as zero. These reads are not logged.
  if (target != pc) return set_reg(target, cp15[name]);

  // Test-and-clean answers in the flags. This cache is clean at every third attempt.
  operations.push_back(name);
  uint32_t cpsr = 0;
  uc_reg_read(engine_, UC_ARM_REG_CPSR, &cpsr);
  // A loop that repeats while the zero flag is clear logs the operation three times. The count
  // runs on across runs, so after a finished loop the next one takes rounds 4, 5 and 6.
  cpsr = ++dirty_rounds_ % 3 == 0 ? cpsr | zero_flag : cpsr & ~zero_flag;
  uc_reg_write(engine_, UC_ARM_REG_CPSR, &cpsr);
}

// Logs the value as written but keeps only the bits that can be set. With 0x4 stuck at zero,
// writing 0x1005 logs "0x1005" and later reads as 0x1001.
void stepper::play_write(const std::string& name, uint32_t value, bool takes_value) {
  if (!takes_value && value != 0) failure_ = name + " needs an operand of zero";
  operations.push_back(takes_value ? name + "=" + hex(value) : name);
  cp15[name] = value & ~cp15_stuck_at_zero[name];
}

// Boots the image once and measures on the way. The heap's peak is the highest heap_cursor seen on
// entry to release_to_heap, counted from stack_top. The stack is painted before decompression, and
// the paint left after the boot shows how deep it went.
memory_use measure_memory_use(const boot_image& image) {
  stepper cpu(image, 0x4000000);
  uint32_t heap_peak = 0;
  cpu.watch(cpu.at("release_to_heap"),
            [&] { heap_peak = std::max(heap_peak, word_at(cpu.read(cpu.at("heap_cursor"), 4), 0)); });

  constexpr char paint = '\xa5';
  // Paints over whatever the stack holds, so this relies on decompress_payload being entered with
  // nothing there that is needed later.
  cpu.watch(cpu.at("decompress_payload"), [&] { cpu.write(cpu.at("bss_end"), bytes(BOOT_STACK_SIZE, paint)); });

  // An absolute address, unlike the symbols, which are moved by the load address.
  cpu.stop_at(KERNEL_OFFSET);
  if (cpu.run(cpu.at("image_header"), {0, 0, 0}) != stepper::outcome::stopped) throw std::runtime_error(cpu.console);
  const size_t untouched = cpu.read(cpu.at("bss_end"), BOOT_STACK_SIZE).find_first_not_of(paint);
  // The stack grows down, so the lowest changed byte marks its depth: in 0x1000 bytes, a first
  // change at 0xe02 rounds down to 0xe00 and gives 0x200. Rounding to a word counts low bytes that
  // happen to equal the paint.
  return {heap_peak - cpu.at("stack_top"), static_cast<uint32_t>(BOOT_STACK_SIZE - align_down(untouched, 4))};
}
