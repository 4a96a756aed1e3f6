// liblzma's lzma_crc32 is supplied here: the library's fast one needs 8 KiB of tables, its small one reads bytes.
#pragma once

/// Must run before anything is decoded.
void build_crc32_table();
