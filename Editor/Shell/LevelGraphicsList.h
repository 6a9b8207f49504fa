#pragma once
// The level graphics the editor offers: the pictures and scenes directly inside the data's
// "Data\LandscapeElements" (over every mounted bundle, in byte order), then the two circles.

#include <string>
#include <vector>

std::vector<std::string> ListLevelGraphics();
