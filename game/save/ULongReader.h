#pragma once
#include <cstdint>

#include "game/save/FixedWidthReader.h"

/// Reads a 64-bit unsigned integer (8 bytes, little-endian); 0 when fewer bytes are left.
using ULongReader = FixedWidthReader<std::uint64_t>;
