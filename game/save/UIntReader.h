#pragma once
#include <cstdint>

#include "game/save/FixedWidthReader.h"

/// Reads a 32-bit unsigned integer (4 bytes, little-endian); 0 when fewer bytes are left.
using UIntReader = FixedWidthReader<std::uint32_t>;
