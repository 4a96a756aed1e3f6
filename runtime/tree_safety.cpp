#include "runtime/tree_safety.h"

#include <libfdt.h>

#include "runtime/address.h"

bool has_walkable_structure(const void* tree) {
  // With the MMU off an unaligned load faults.
  if ((address_of(tree) + fdt_off_dt_struct(tree)) % FDT_TAGSIZE != 0) return false;

  // A length close to 4 GiB wraps round in the library's sums, and sends its walk backwards for ever.
  for (int offset = 0; offset >= 0;) {
    const auto* const words = static_cast<const fdt32_t*>(fdt_offset_ptr(tree, offset, 2 * sizeof(fdt32_t)));
    const bool is_property = words != nullptr && fdt32_ld(&words[0]) == FDT_PROP;
    if (is_property && fdt32_ld(&words[1]) > fdt_totalsize(tree)) return false;
    if (fdt_next_tag(tree, offset, &offset) == FDT_END) break;
  }
  return true;
}

bool has_walkable_reservations(const void* tree) {
  // The library would take its own error code for the length of a list that has no end.
  return fdt_off_mem_rsvmap(tree) % sizeof(fdt64_t) == 0 && fdt_num_mem_rsv(tree) >= 0;
}
