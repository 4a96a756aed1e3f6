/* Each routine: Out: r0. They follow the procedure call standard; see machine.h. */

#include "arm/assembly.inc"
#include "arm/kernel_size.inc"

.macro cp15_reader name, register:vararg
function \name
        cp15_read r0, \register
        mov     pc, lr
end_function \name
.endm

        .text

        cp15_reader read_sctlr, SCTLR
        cp15_reader read_hsctlr, HSCTLR
        cp15_reader read_id_mmfr0, ID_MMFR0

function read_cpsr
        mrs     r0, cpsr
        mov     pc, lr
end_function read_cpsr

function read_payload_size_word
        read_kernel_size r0, r1, r2
        mov     pc, lr
end_function read_payload_size_word
