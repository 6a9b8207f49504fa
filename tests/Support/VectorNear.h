#pragma once
// EXPECT_VEC(actual, x, y, tolerance): the vector is (x, y) within the tolerance in each
// coordinate (a NaN is never near). A failure shows the expression, both vectors and the
// tolerance, and takes a message after <<.

#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Vector2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QelTest {

inline ::testing::AssertionResult VectorNear(const char* actualText, const char*, const char*, const Qel::Vector2& actual,
                                             const Qel::Vector2& expected, float tolerance)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText
                                         << Qel::Sprintf(" is (%.6g, %.6g), expected (%.6g, %.6g) within %g",
                                                         double(actual.x), double(actual.y), double(expected.x),
                                                         double(expected.y), double(tolerance));
}

} // namespace QelTest

#define EXPECT_VEC(actual, x, y, tolerance)                                                                            \
    EXPECT_PRED_FORMAT3(::QelTest::VectorNear, actual, ::Qel::Vector2(float(x), float(y)), tolerance)
