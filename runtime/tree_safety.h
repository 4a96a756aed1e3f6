// What libfdt takes on trust in a device tree, and crashes or hangs on when it is not so.
#pragma once

/// Whether libfdt can be left to walk the nodes. It may still find them damaged, and say so.
bool has_walkable_structure(const void* tree);

/// Whether libfdt can be left to copy or edit the memory reservations.
bool has_walkable_reservations(const void* tree);
