// Counts the instructions from the image's first to the kernel's first, beside stock liblzma on the same stream.

#include <cstdio>

#include "bench/stock_layout.h"
#include "tests/rig/emulator.h"
#include "tests/rig/stepper.h"

namespace {

constexpr size_t megabyte = 1'000'000;

/// With -icount shift=0 an instruction takes a nanosecond, and the Cortex-A15's counter runs at 62.5 MHz.
constexpr uint64_t instructions_per_tick = 16;

const bytes& stopwatch() {
  static const bytes code = read_file(target_folder / "bench/stopwatch.bin");
  return code;
}

/// Beyond its own length the sample is repeated with other registers and offsets, or it would be one long match.
bytes stretch(const bytes& sample, size_t size) {
  bytes code(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    const bool holds_opcode = i % 4 == 3;
    code[i] = static_cast<char>(sample[i % sample.size()] ^ (holds_opcode ? 0 : 0x11 * (i / sample.size())));
  }
  return code;
}

boot_image image_of(const bytes& sample, size_t size) {
  return pack_image(stopwatch() + probe_kernel(stretch(sample, size - stopwatch().size() - probe_kernel().size())));
}

uint64_t count_instructions(bare_board board, const bytes& program, const bytes& kernel) {
  board.load_address = STOCK_PROGRAM_ADDRESS;
  board.count_instructions = true;
  const boot_report report = boot(board, program);
  if (report.saved("kernel") != kernel.substr(stopwatch().size()))
    throw std::runtime_error("the kernel's bytes differ");
  return report.number("machine id (r1)") * instructions_per_tick;
}

uint64_t count_stock(const boot_image& image) {
  const uint32_t size = image["payload_size_word"] - image["compressed_payload"];
  const bytes stream = image.file.substr(image["compressed_payload"], size);
  return count_instructions({.r0 = size, .memory = {{STOCK_STREAM_ADDRESS, stream}}},
                            read_file(target_folder / "bench/stock.bin"), image.kernel);
}

void print_row(const boot_image& image) {
  const auto ours = static_cast<double>(count_instructions({}, image.file, image.kernel));
  const auto stock = static_cast<double>(count_stock(image));
  const auto size = static_cast<double>(image.kernel.size());
  printf("%4.0f MB %14.0f %7.1f %14.0f %7.1f %7.3f\n", size / megabyte, ours, ours / size, stock, stock / size,
         ours / stock);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 2) throw std::runtime_error("usage: bench SAMPLE_OF_A32_CODE");
  const bytes sample = read_file(argv[1]);

  printf(" kernel     this image  a byte  stock liblzma  a byte   ratio\n");
  const boot_image smallest = image_of(sample, megabyte);
  print_row(smallest);
  print_row(image_of(sample, 15 * megabyte));
  print_row(image_of(sample, 30 * megabyte));

  const memory_use use = measure_memory_use(smallest);
  printf("\npeak heap          %6u bytes\npeak stack         %6u bytes\nbefore the payload %6u bytes\n", use.heap,
         use.stack, smallest["compressed_payload"]);
} catch (const std::exception& error) {
  fprintf(stderr, "error: %s\n", error.what());
  return 1;
}
