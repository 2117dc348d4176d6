#include "game/utils/QueueExtensionMethods.h"
