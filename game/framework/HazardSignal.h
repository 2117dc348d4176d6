#pragma once
#include "game/framework/ISignal.h"

/// A hazard has taken a crowd unit's last hit point (enemies it kills are not reported). The
/// level's designer reads the count to see how much of a crowd a hazard costs.
struct HazardSignal : ISignal {};
