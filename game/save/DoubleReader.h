#pragma once
#include "game/save/FixedWidthReader.h"

/// Reads a 64-bit IEEE 754 double (8 bytes, little-endian); 0 when fewer bytes are left.
using DoubleReader = FixedWidthReader<double>;
