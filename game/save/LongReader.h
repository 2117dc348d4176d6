#pragma once
#include <cstdint>

#include "game/save/FixedWidthReader.h"

/// Reads a 64-bit signed integer (8 bytes, little-endian); 0 when fewer bytes are left.
using LongReader = FixedWidthReader<std::int64_t>;
