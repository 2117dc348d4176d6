/*
 * Registers the type with no fields, methods or per-frame work.
 */
#include "game/samples/demo/CaptureScreenShot.h"

SWL_TYPE(samples::demo::CaptureScreenShot, engine::Behaviour) {}
