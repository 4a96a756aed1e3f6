#include "boot/decompress.h"

#include "boot/console.h"
#include "boot/global_offset_table.h"
#include "boot/halt.h"
#include "boot/xz/decode.h"
#include "runtime/address.h"

int32_t decompress_payload(uint32_t output, uint32_t heap_start, uint32_t heap_end, uint32_t machine_id) {
  const address_slots& slots = global_offset_table;
  *slots.output_base = output;
  *slots.heap_base = heap_start;
  *slots.heap_limit = heap_end;
  *slots.boot_machine_id = machine_id;

  put_console_text("Uncompressing Kovra...");
  if (decode_xz_buffer({slots.payload_start, slots.payload_end}, pointer_to<uint8_t>(output),
                       slots.halt_with_message) != 0) {
    halt_with_message("decompressor returned an error");
  }
  put_console_text(" done, booting the kernel.\n");
  return 0;
}
