#include "game/utils/BoolExtensionMethods.h"
