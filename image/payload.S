/* The compressed kernel. pack.py assembles this file anew for each image. */

        .section .payload, "a"
        .balign 4
        .global compressed_payload, payload_size_word, payload_end
compressed_payload:
        .incbin "kernel.xz"
payload_size_word:
        .long   KERNEL_SIZE
payload_end:
