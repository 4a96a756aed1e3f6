/* Put in front of the probe kernel: passes it the virtual counter, as it stood at the kernel's entry, in r1. */

#include "arm/assembly.inc"

        .section .start, "ax"
function start
        armv7   mrrc p15, 1, r1, r3, c14        @ CNTVCT
end_function start
