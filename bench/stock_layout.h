// Where the stock decoder runs. It holds absolute addresses, so it has to be loaded where it was linked.
#pragma once

#define STOCK_PROGRAM_ADDRESS 0x4000000
#define STOCK_STREAM_ADDRESS 0x5000000
#define STOCK_HEAP_ADDRESS 0x8000000
