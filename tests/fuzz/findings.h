// What the fuzzers have found, each cut down to its cause. The ordinary tests run these.
#pragma once

#include <libfdt.h>

#include "tests/rig/image.h"

/// Damaged forms of a tree with these nodes, by name.
inline std::map<std::string, bytes> trees_that_derail_libfdt(const std::string& nodes) {
  const bytes tree = compile_tree("first;" + nodes);
  const uint32_t structure = fdt_off_dt_struct(tree.data());
  const auto with_first_length = [&](uint32_t length) {
    return bytes(tree).replace(structure + 12, 4, big_endian(length, 4));
  };

  bytes unaligned = bytes(tree).insert(structure, 1, '\0');
  fdt_set_off_dt_struct(unaligned.data(), structure + 1);
  fdt_set_off_dt_strings(unaligned.data(), fdt_off_dt_strings(tree.data()) + 1);
  fdt_set_totalsize(unaligned.data(), fdt_totalsize(tree.data()) + 1);

  return {{"unaligned structure", unaligned},
          {"length that leads back to its own property", with_first_length(0xfffffff4)},
          {"length of -1, which passes for an empty value", with_first_length(0xffffffff)},
          {"length that overflows a signed offset", with_first_length(0x7ffffff0)}};
}

inline bytes tree_with_endless_reservations() {
  bytes tree = compile_tree("");
  fdt_set_off_mem_rsvmap(tree.data(), fdt_totalsize(tree.data()) & ~7U);
  return tree;
}
