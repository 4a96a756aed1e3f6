// Boot images, built the way `make image` builds them.
#pragma once

#include <map>

#include "tests/rig/files.h"
#include "tests/rig/process.h"

inline const std::filesystem::path source_folder = KOVRA_SOURCE_DIR;
inline const std::filesystem::path target_folder = KOVRA_TARGET_DIR;
inline const std::filesystem::path link_arguments_file = target_folder / "image/link-arguments";

struct boot_image {
  bytes kernel;
  bytes file;
  std::map<std::string, uint32_t> symbols;

  /// The link address of a symbol.
  uint32_t operator[](const std::string& name) const;
};

command pack_command(const std::string& kernel, const std::string& bss_size, const std::string& out,
                     const std::filesystem::path& link_arguments = link_arguments_file);

boot_image pack_image(const bytes& kernel, uint32_t bss_size = 0);

/// The probe kernel, with bytes appended that it will count as its own.
bytes probe_kernel(const bytes& appendix = "");

/// The image around the plain probe kernel.
const boot_image& probe_image();

/// Compresses with the stock tool; `options` choose the check and the filters.
bytes xz_compress(const bytes& data, const command& options);

/// Compiles the body of a root node, preceded by any /memreserve/ lines, to a flattened device tree.
bytes compile_tree(const std::string& root_body, const std::string& reservations = "");
