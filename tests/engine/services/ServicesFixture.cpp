/*
 * Registers the probe's counter and two methods, so scene text can wire calls to them by name.
 */
#include "ServicesFixture.h"

SWL_TYPE(svctest::SvcProbe, engine::Behaviour) {
    t.Field("hits", &svctest::SvcProbe::hits);
    t.Method("Hit", &svctest::SvcProbe::Hit);
    t.Method("Add", &svctest::SvcProbe::Add);
}
