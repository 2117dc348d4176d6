#pragma once
// The difficulty curve as a picture: win rate per level and bot above, crowd at the boss (median with
// the 10th to 90th percentile span) below. Drawn in memory with the project's own bitmap and font code.
#include <string>
#include <vector>

#include "engine/gl/Bitmap.h"
#include "game/sim/Report.h"

namespace sim {

engine::gl::Bitmap DrawChart(const std::vector<Summary>& summaries, const std::vector<std::string>& bots,
                             int width = 1400, int height = 900);
/// Draws and writes the chart as a PNG. False with an error line when it cannot be written.
bool WriteChart(const std::string& path, const std::vector<Summary>& summaries,
                const std::vector<std::string>& bots);

}  // namespace sim
