#pragma once
#include <cstdint>

#include "game/save/FixedWidthReader.h"

/// Reads a 16-bit unsigned integer (2 bytes, little-endian); 0 when fewer bytes are left.
using UShortReader = FixedWidthReader<std::uint16_t>;
