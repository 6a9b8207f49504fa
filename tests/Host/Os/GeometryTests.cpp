#include "Host/Os/Geometry.h"

#include <gtest/gtest.h>

using Host::Os::Letterbox;
using Host::Os::Rect;

TEST(HostLetterbox, FitsTheBackBufferCentredWithBars)
{
    struct Case {
        int sw, sh, tw, th;
        Rect expected;
    } cases[] = {
        {800, 600, 800, 600, {0, 0, 800, 600}},      // same size: identity
        {800, 600, 1920, 1080, {240, 0, 1440, 1080}}, // wider target: bars left and right
        {1000, 500, 800, 600, {0, 100, 800, 400}},    // taller target: bars above and below
        {640, 400, 1024, 768, {0, 64, 1024, 640}},
        {800, 600, 0, 600, {}},                       // degenerate sizes
        {0, 600, 800, 600, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Letterbox(c.sw, c.sh, c.tw, c.th), c.expected) << c.sw << "x" << c.sh << " in " << c.tw << "x" << c.th;
}

TEST(HostLetterbox, MapsWindowPointsIntoTheBackBufferAndClampsTheBars)
{
    const Rect box = Letterbox(640, 400, 1024, 768); // {0, 64, 1024, 640}
    struct Case {
        int x, y, bx, by;
    } cases[] = {
        {0, 64, 0, 0},        // top-left of the image
        {512, 384, 320, 200}, // centre
        {1023, 703, 639, 399},// last pixel
        {100, 10, 62, 0},     // on the upper bar: clamped to the top row
        {2000, 900, 639, 399},// beyond the window
        {-5, -5, 0, 0},
    };
    for (const Case& c : cases) {
        int bx = -1, by = -1;
        Host::Os::TargetToSource(box, 640, 400, c.x, c.y, bx, by);
        EXPECT_EQ(bx, c.bx) << c.x << "," << c.y;
        EXPECT_EQ(by, c.by) << c.x << "," << c.y;
    }
}
