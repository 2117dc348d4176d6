/*
 * Defines the pure virtual destructor, which derived destructors still call, and registers the
 * type.
 */
#include "game/crowd/Character.h"

Character::~Character() = default;

SWL_TYPE(Character, InjectedMono) {}
