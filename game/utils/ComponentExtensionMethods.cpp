#include "game/utils/ComponentExtensionMethods.h"
