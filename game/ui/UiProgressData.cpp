/*
 * Registers the record's fields for reflection; `void` stands for having no base type.
 */
#include "game/ui/UiProgressData.h"

#include "engine/core/Reflect.h"

SWL_TYPE(UiProgressData, void) {
    t.Field("IsActiveView", &UiProgressData::IsActiveView);
    t.Field("ProgressProc", &UiProgressData::ProgressProc);
    t.Field("CurrentLevel", &UiProgressData::CurrentLevel);
    t.Field("NextLevel", &UiProgressData::NextLevel);
}
