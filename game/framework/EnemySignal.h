#pragma once
#include "game/framework/ISignal.h"

/// An enemy took a crowd unit down with it.
struct EnemySignal : ISignal {};
