#pragma once
// The test programs' precompiled headers: the project's common set and the test framework.
#include "Precompiled.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
