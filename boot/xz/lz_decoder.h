// Stands in for liblzma's header of the same name. The library's window is a dictionary of its own, far too large for
// our heap; this one is the output itself, since everything decoded so far is still lying there.
#pragma once

#include "common.h"

// The library's other headers declare what needs a window only if they see this.
#define LZMA_LZ_DECODER_H

/// Positions are addresses, which saves the decoder a register. It also takes their low bits to choose among
/// probability tables, but those all start out alike, so a constant offset changes nothing that it decodes.
typedef struct {
  size_t pos;       ///< Where the next byte goes.
  size_t limit;     ///< Where writing must stop.
  size_t start;     ///< Where the history begins: the start of the block, or the last dictionary reset.
  size_t size;      ///< The dictionary size that the stream declared; no match may reach further back.
  size_t full;      ///< Copied by the decoder, otherwise unused.
  bool need_reset;  ///< The LZMA2 decoder has met a dictionary reset.
} lzma_dict;

typedef struct {
  size_t dict_size;
  const uint8_t* preset_dict;
  size_t preset_dict_size;
} lzma_lz_options;

/// A decoder that writes into a window: LZMA2, and LZMA beneath it.
typedef struct {
  void* coder;
  lzma_ret (*code)(void* coder, lzma_dict* restrict dict, const uint8_t* restrict in, size_t* restrict in_pos,
                   size_t in_size);
  void (*reset)(void* coder, const void* options);
  void (*set_uncompressed)(void* coder, lzma_vli uncompressed_size, bool allow_eopm);
  void (*end)(void* coder, const lzma_allocator* allocator);
} lzma_lz_decoder;

#define LZMA_LZ_DECODER_INIT ((lzma_lz_decoder){.coder = NULL})

typedef lzma_ret (*lzma_lz_init_function)(lzma_lz_decoder* lz, const lzma_allocator* allocator, lzma_vli id,
                                          const void* options, lzma_lz_options* lz_options);

lzma_ret lzma_lz_decoder_init(lzma_next_coder* next, const lzma_allocator* allocator, const lzma_filter_info* filters,
                              lzma_lz_init_function lz_init);

uint64_t lzma_lz_decoder_memusage(size_t dictionary_size);

static inline uint8_t* dict_at(size_t position) {
  return (uint8_t*)position;  // NOLINT(performance-no-int-to-ptr)
}

/// The byte `distance` + 1 back. The decoder has validated every distance but the 0 with which it asks for the byte
/// before a literal, and before the first one the format has a zero.
static inline uint8_t dict_get(const lzma_dict* dict, uint32_t distance) {
  if (unlikely(dict->pos == dict->start)) return 0;
  return *dict_at(dict->pos - distance - 1);
}

static inline bool dict_is_distance_valid(const lzma_dict* dict, size_t distance) {
  return distance < dict->pos - dict->start && distance < dict->size;
}

/// Appends a byte. Returns true if there was no room.
static inline bool dict_put(lzma_dict* dict, uint8_t byte) {
  if (unlikely(dict->pos == dict->limit)) return true;
  *dict_at(dict->pos++) = byte;
  return false;
}

/// Appends a match, which may overlap itself. Returns true if there was no room. The decoder expects to resume such a
/// match later, but here running out of room ends the stream in an error, so none of it is written.
static inline bool dict_repeat(lzma_dict* dict, uint32_t distance, const uint32_t* length) {
  if (unlikely(*length > dict->limit - dict->pos)) return true;

  uint8_t* to = dict_at(dict->pos);
  const uint8_t* from = to - distance - 1;
  dict->pos += *length;
  do {
    *to++ = *from++;
  } while (to != dict_at(dict->pos));
  return false;
}

/// Appends as much of an uncompressed chunk as there is input and room for.
static inline void dict_write(lzma_dict* restrict dict, const uint8_t* restrict in, size_t* restrict in_pos,
                              size_t in_size, size_t* restrict left) {
  const size_t count = my_min(my_min(in_size - *in_pos, *left), dict->limit - dict->pos);
  memcpy(dict_at(dict->pos), in + *in_pos, count);
  dict->pos += count;
  *in_pos += count;
  *left -= count;
}

static inline void dict_reset(lzma_dict* dict) { dict->need_reset = true; }
