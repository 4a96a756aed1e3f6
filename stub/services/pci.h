#pragma once

/// Keeps PCI devices from doing DMA before the kernel can guard against it: disconnects the drivers of the functions
/// behind bridges, then takes bus mastering from the bridges. Failures are reported and change nothing else.
void quiesce_pci_bridges();
