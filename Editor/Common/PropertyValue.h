#pragma once
// The value of one property row, as the rows hold it and the undo records keep it: nothing, a
// double, an integer, a yes/no, a text, or one of the engine's value types.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/Range.h"
#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <string>
#include <variant>

using PropertyValue =
    std::variant<std::monostate, double, int64_t, bool, std::string, Qel::Vector2, Qel::Color, Range, Qel::IntAabb2>;
