#include "lz_decoder.h"

typedef struct {
  lzma_lz_decoder lz;
  size_t dictionary_size;
} window_coder;

/// Decodes a whole block or fails. It never asks to be called again, since the branch converter rewrites the output
/// as soon as this returns, and with it the history.
static lzma_ret decode_block(void* state, const lzma_allocator* allocator, const uint8_t* restrict in,
                             size_t* restrict in_pos, size_t in_size, uint8_t* restrict out, size_t* restrict out_pos,
                             size_t out_size, lzma_action action) {
  (void)allocator;
  (void)action;
  const window_coder* window = state;
  lzma_dict dict = {.pos = (size_t)out + *out_pos, .limit = (size_t)out + out_size, .size = window->dictionary_size};

  lzma_ret result;
  do {
    dict.start = dict.pos;
    dict.need_reset = false;
    result = window->lz.code(window->lz.coder, &dict, in, in_pos, in_size);
  } while (result == LZMA_OK && dict.need_reset);

  *out_pos = dict.pos - (size_t)out;
  // Wanting more means that the input ended early, or that the block is longer than its header says.
  return result == LZMA_OK ? LZMA_DATA_ERROR : result;
}

static void end_window(void* state, const lzma_allocator* allocator) {
  window_coder* window = state;
  if (window->lz.end != NULL) window->lz.end(window->lz.coder, allocator);
  lzma_free(window, allocator);
}

lzma_ret lzma_lz_decoder_init(lzma_next_coder* next, const lzma_allocator* allocator, const lzma_filter_info* filters,
                              lzma_lz_init_function lz_init) {
  // A later block of the stream takes over the state of the one before.
  window_coder* window = next->coder;
  if (window == NULL) {
    window = lzma_alloc(sizeof *window, allocator);
    if (window == NULL) return LZMA_MEM_ERROR;
    window->lz = LZMA_LZ_DECODER_INIT;
    next->coder = window;
    next->code = &decode_block;
    next->end = &end_window;
  }

  lzma_lz_options options;
  return_if_error(lz_init(&window->lz, allocator, filters[0].id, filters[0].options, &options));
  window->dictionary_size = options.dict_size;
  return LZMA_OK;
}

uint64_t lzma_lz_decoder_memusage(size_t dictionary_size) {
  (void)dictionary_size;
  return sizeof(window_coder);
}
