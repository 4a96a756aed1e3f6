// The calls with which a program in the emulator reaches the host, on any machine and any processor.
#pragma once

#define SEMIHOSTING_CALL 0x123456

#define SYS_OPEN 0x01
#define SYS_CLOSE 0x02
#define SYS_WRITE0 0x04
#define SYS_WRITE 0x05
#define SYS_EXIT 0x18

#define OPEN_MODE_WRITE_BINARY 5
#define EXIT_REASON_FINISHED 0x20026
#define EXIT_REASON_ERROR 0x20023
