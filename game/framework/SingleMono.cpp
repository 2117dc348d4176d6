/*
 * Gives the pure virtual destructor the body that derived destructors still call, and registers
 * the type without fields.
 */
#include "game/framework/SingleMono.h"

SingleMono::~SingleMono() = default;

SWL_TYPE(SingleMono, InjectedMono) {}
