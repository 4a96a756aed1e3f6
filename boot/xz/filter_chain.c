// Stands in for liblzma's filter_decoder.c, whose table of filters would put absolute addresses into the image.
// Two chains are known: LZMA2, and the ARM branch converter before LZMA2.

#include "filter_decoder.h"
#include "lzma2_decoder.h"
#include "simple_decoder.h"

/// One more stands for 4 GiB.
#define LARGEST_DICTIONARY_PROPERTY 39

lzma_ret lzma_properties_decode(lzma_filter* filter, const lzma_allocator* allocator, const uint8_t* props,
                                size_t props_size) {
  filter->options = NULL;
  if (filter->id == LZMA_FILTER_ARM) return lzma_simple_props_decode(&filter->options, allocator, props, props_size);
  if (filter->id == LZMA_FILTER_LZMA2 && props_size == 1 && props[0] <= LARGEST_DICTIONARY_PROPERTY) {
    return lzma_lzma2_props_decode(&filter->options, allocator, props, props_size);
  }
  return LZMA_OPTIONS_ERROR;
}

/// Only asked to be compared with a memory limit, and the heap is its own limit.
uint64_t lzma_raw_decoder_memusage(const lzma_filter* filters) {
  (void)filters;
  return LZMA_MEMUSAGE_BASE;
}

lzma_ret lzma_raw_decoder_init(lzma_next_coder* next, const lzma_allocator* allocator, const lzma_filter* options) {
  lzma_filter_info chain[3];
  lzma_filter_info* link = chain;

  if (options->id == LZMA_FILTER_ARM) {
    *link++ = (lzma_filter_info){options->id, &lzma_simple_arm_decoder_init, options->options};
    ++options;
  }
  if (options[0].id != LZMA_FILTER_LZMA2 || options[1].id != LZMA_VLI_UNKNOWN) return LZMA_OPTIONS_ERROR;
  *link++ = (lzma_filter_info){options->id, &lzma_lzma2_decoder_init, options->options};
  *link = (lzma_filter_info){LZMA_VLI_UNKNOWN, NULL, NULL};

  return lzma_next_filter_init(next, allocator, chain);
}
