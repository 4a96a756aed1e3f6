# The two libraries that are compiled from source. fetch-sources.sh unpacks them.
set(LIBFDT_DIR ${KOVRA_THIRD_PARTY_DIR}/libfdt)
set(XZ_DIR ${KOVRA_THIRD_PARTY_DIR}/xz)
set(LIBLZMA_DIR ${XZ_DIR}/src/liblzma)

set(libfdt_sources fdt.c fdt_empty_tree.c fdt_ro.c fdt_rw.c fdt_sw.c fdt_wip.c)
list(TRANSFORM libfdt_sources PREPEND ${LIBFDT_DIR}/lib/libfdt/)
add_library(fdt STATIC ${libfdt_sources})
target_include_directories(fdt SYSTEM PUBLIC ${LIBFDT_DIR}/include/lib/libfdt)
target_compile_options(fdt PRIVATE -w)

# What decodes ARM + LZMA2 in one call, less the window, the filter table and the CRC32, which each user brings.
add_library(lzma_decoders INTERFACE)
set(liblzma_sources
    check/check.c common/block_decoder.c common/block_header_decoder.c common/block_util.c common/common.c
    common/filter_common.c common/filter_flags_decoder.c common/index_hash.c common/stream_buffer_decoder.c
    common/stream_decoder.c common/stream_flags_common.c common/stream_flags_decoder.c common/vli_decoder.c
    common/vli_size.c lzma/lzma2_decoder.c lzma/lzma_decoder.c simple/arm.c simple/simple_coder.c
    simple/simple_decoder.c)
list(TRANSFORM liblzma_sources PREPEND ${LIBLZMA_DIR}/)
target_sources(lzma_decoders INTERFACE ${liblzma_sources})
foreach(folder ../common api check common lzma rangecoder simple)
  target_include_directories(lzma_decoders SYSTEM INTERFACE ${LIBLZMA_DIR}/${folder})
endforeach()
target_compile_definitions(lzma_decoders INTERFACE
    NDEBUG HAVE_STDBOOL_H HAVE_STDINT_H HAVE_INTTYPES_H HAVE_CHECK_CRC32 HAVE_DECODER_LZMA2 HAVE_DECODER_ARM)
