// Forced into every file of the image. Told that no symbol can come from elsewhere, the compiler reaches each one
// relative to the program counter, so the code runs wherever it was loaded. -fvisibility would miss declarations.
#pragma GCC visibility push(hidden)
