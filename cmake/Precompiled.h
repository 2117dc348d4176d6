#pragma once
// The headers nearly every translation unit of the project reads, precompiled once per target when
// SWL_PCH is on (cmake/Swarmline.cmake): the standard library's containers, glm through the host's
// own Math.h (which sets glm's configuration first), JSON and fmt. Sources still include what they
// use; a build without SWL_PCH (the browser build, any build through ccache) checks that.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
