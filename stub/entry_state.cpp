#include "stub/entry_state.h"

#include "arm/status_registers.h"
#include "kernel_tables.h"
#include "stub/console.h"
#include "stub/firmware.h"
#include "stub/machine.h"

namespace {

entry_state_table* entry_state = nullptr;

bool is_hyp_mode(uint32_t cpsr) { return (cpsr & PSR_MODE_MASK) == PSR_MODE_HYP; }

processor_state read_processor_state() {
  const uint32_t cpsr = read_cpsr();
  return {cpsr, is_hyp_mode(cpsr) ? read_hsctlr() : read_sctlr()};
}

bool has_large_physical_addresses() {
  constexpr uint32_t vmsa_with_lpae = 5;
  constexpr uint32_t first_negative_value = 8;  // The field is signed.
  const uint32_t vmsa = read_id_mmfr0() & ID_MMFR0_VMSA_MASK;
  return vmsa >= vmsa_with_lpae && vmsa < first_negative_value;
}

}  // namespace

EFI_STATUS record_entry_state() {
  const processor_state state = read_processor_state();
  print_message(LEVEL_INFO "Entering in %s mode with MMU %sabled\n", is_hyp_mode(state.cpsr) ? "HYP" : "SVC",
                (state.control & SCTLR_M) != 0 ? "en" : "dis");

  if (const auto status = allocate_pool(EfiLoaderData, sizeof *entry_state, entry_state); failed(status)) {
    print_message(LEVEL_ERROR "ERROR: allocate_pool() failed\n");
    return status;
  }
  entry_state->at_entry = state;
  if (const auto status = install_table_or_free(entry_state_table_guid, entry_state); failed(status)) {
    print_message(LEVEL_ERROR "ERROR: install_configuration_table() failed\n");
    return status;
  }

  if (!has_large_physical_addresses()) {
    print_message(LEVEL_ERROR "ERROR: This LPAE kernel is not supported by your CPU\n");
    remove_and_free_table(entry_state_table_guid, entry_state);
    return EFI_UNSUPPORTED;
  }
  return EFI_SUCCESS;
}

void record_exit_state() { entry_state->after_exit = read_processor_state(); }
