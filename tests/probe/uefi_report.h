#pragma once

/// Follows the tree's /chosen properties to the memory map and the configuration tables. Silent on the classic road.
void report_uefi(const void* tree);
