#pragma once
#include "game/save/FixedWidthReader.h"

/// Reads a 32-bit IEEE 754 float (4 bytes, little-endian); 0 when fewer bytes are left.
using FloatReader = FixedWidthReader<float>;
