// Physical addresses are 32-bit numbers, and everything here runs with memory mapped to itself.
#pragma once

#include <cstdint>

inline constexpr uint32_t KiB = 1024;
inline constexpr uint32_t MiB = 1024 * KiB;
inline constexpr uint64_t address_space_size = uint64_t{1} << 32;

template <typename T = void>
T* pointer_to(uint32_t address) {
  return reinterpret_cast<T*>(uintptr_t{address});  // NOLINT(performance-no-int-to-ptr)
}

inline uint32_t address_of(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

/// Alignments are powers of two.
template <typename T>
constexpr T align_down(T value, uint32_t alignment) {
  return value & ~T{alignment - 1};
}

template <typename T>
constexpr T align_up(T value, uint32_t alignment) {
  return ((value - 1) | (alignment - 1)) + 1;
}

constexpr uint32_t saturate_to_u32(uint64_t value) {
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}
