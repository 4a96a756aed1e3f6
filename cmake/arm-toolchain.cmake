set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# One image runs on every core from ARMv4 on, with the MMU off too: no Thumb, no BX, no CLZ, no unaligned access.
# Set outright, so that the host's CFLAGS never reach the image.
foreach(language C CXX ASM)
  set(CMAKE_${language}_FLAGS "-march=armv4 -marm" CACHE STRING "")
endforeach()

# The prebuilt C library and libgcc return with BX, which the linker rewrites.
set(CMAKE_EXE_LINKER_FLAGS "-nostdlib -Wl,--fix-v4bx,--gc-sections,--no-warn-rwx-segments,-z,noexecstack"
    CACHE STRING "")
