#pragma once
#include <cstdint>

#include "game/save/FixedWidthReader.h"

/// Reads a 32-bit signed integer (4 bytes, little-endian); 0 when fewer bytes are left.
using IntReader = FixedWidthReader<std::int32_t>;
