// Debris fields: specks made, kept and dropped as the count changes, brought back in on the far
// side when they leave the area, new speeds, sizes, spins and alphas from the ranges, and the
// field drawn in pixels on the headless device.

#include "src/Common/Debris.h"

#include "Support/LogRecorder.h"
#include "QelEngine/Common/LeafTestSupport.h"

#include "QelEngine/Common/Random.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace DebrisTests {

using Qel::Vector2;

// Drives a Debris field the way a game would: set the area, count and ranges, call Update or
// Advance with milliseconds, then read GetParticles or the pixels of a drawn frame. Specks are
// made, wrapped and moved in Update and Advance, while a lower count and new ranges act on the
// existing specks inside the setter. The specks' values are random, so the tests that compare
// particles before and after a step first seed stream 0, which makes each run repeat. Colours are
// written as alpha, red, green, blue from the high byte down.
constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t Red = 0xFFFF0000u;
constexpr uint32_t Green = 0xFF00FF00u;
constexpr uint32_t White = 0xFFFFFFFFu;

// Both edges count as inside, so a speck exactly on the border passes. A NaN coordinate fails
// every comparison and so is reported as outside.
bool Inside(const Vector2& p, const Qel::Aabb2& area)
{
    return p.x >= area.min.x && p.x <= area.max.x && p.y >= area.min.y && p.y <= area.max.y;
}

// The positions are copied, so a list taken before a step still holds the old places when the
// field has changed.
std::vector<Vector2> Positions(const Debris& debris)
{
    std::vector<Vector2> positions;
    for (const Debris::Particle& p : debris.GetParticles())
        positions.push_back(p.position);
    return positions;
}

TEST(DebrisTest, SpecksAreMadeAtTheNextUpdateAndDroppedAtOnce)
{
    Qel::SetRandomSeed(11, 0);
    Debris debris;
    const Qel::Aabb2 area(0, 0, 100, 50);
    debris.SetArea(area);
    debris.SetCount(10);
    EXPECT_TRUE(debris.GetParticles().empty()) << "made at the next update";
    debris.Update(0);
    ASSERT_EQ(debris.GetParticles().size(), 10u);
    for (const Debris::Particle& p : debris.GetParticles()) {
        EXPECT_TRUE(Inside(p.position, area));
        EXPECT_NEAR(p.velocity.GetLength(), 0.2f, 1e-5f) << "the default speed";
        // Scales are given in 256ths: a range value of 1 is stored as 1/256, and 256 would draw
        // the image at its own size.
        EXPECT_FLOAT_EQ(p.scale, 1.0f / 256.0f);
        EXPECT_EQ(p.color.value, White);
    }

    // Taken before the count drops, to show that the first three specks survive unmoved and in
    // order, and are not made anew.
    const std::vector<Vector2> before = Positions(debris);
    debris.SetCount(3);
    ASSERT_EQ(debris.GetParticles().size(), 3u);
    EXPECT_EQ(Positions(debris), std::vector<Vector2>(before.begin(), before.begin() + 3)) << "the last ones go";

    // A negative count is held to 0, so the update that follows has nothing to make.
    debris.SetCount(-5);
    EXPECT_EQ(debris.GetCount(), 0);
    EXPECT_TRUE(debris.GetParticles().empty());
    debris.Update(16);
    EXPECT_TRUE(debris.GetParticles().empty());

    // Nothing happens while the area is empty.
    debris.SetCount(4);
    // The count is already 4 here, so an empty list after the update can only come from the empty
    // area.
    debris.SetArea(Qel::Aabb2());
    debris.Update(16);
    EXPECT_TRUE(debris.GetParticles().empty());
}

TEST(DebrisTest, ACountFromDataIsHeldToTheLimit)
{
    // The recorder has to exist before SetCount, since the warning is logged inside that call.
    GameTest::LogRecorder log;
    Debris debris;
    debris.SetName("plankton");
    debris.SetCount(2000000000);
    EXPECT_EQ(debris.GetCount(), Debris::kMaxCount);
    // The whole log is compared, so a second warning or any other message would fail as well. The
    // field is never updated here, so none of the 65536 specks is made.
    EXPECT_EQ(log.Text(), "Warning: Debris plankton: Count 2000000000 is more than 65536; 65536 specks are made\n");
}

TEST(DebrisTest, TheSameSeedMakesTheSameField)
{
    // Builds a whole field from one seed. No Update is called, so the first Advance has to make
    // the specks; 30 steps of 100 ms then move each by 3 to 9 units in a 20 unit area, far enough
    // to cross an edge and draw new values.
    auto make = [](uint32_t seed) {
        Qel::SetRandomSeed(seed, 0);
        Debris debris;
        debris.SetArea(Qel::Aabb2(-10, -10, 10, 10));
        debris.SetSpeed(Range(1, 3));
        debris.SetCount(20);
        for (int frame = 0; frame < 30; ++frame)
            debris.Advance(100);
        return Positions(debris);
    };
    EXPECT_EQ(make(42), make(42));
    EXPECT_NE(make(42), make(43));
}

TEST(DebrisTest, SpecksLeavingTheAreaComeBackOnTheFarSideWithNewProperties)
{
    Qel::SetRandomSeed(3, 0);
    Debris debris;
    debris.SetArea(Qel::Aabb2(0, 0, 100, 100));
    debris.SetSpeed(Range(0.5f, 2.0f));
    debris.SetSpin(Range(10, 20));
    debris.SetAlpha(Range(0.2f, 0.4f));
    debris.SetCount(200);
    debris.Update(0);
    // A copy, not a reference: the field changes its own list during the next update.
    const std::vector<Debris::Particle> before = debris.GetParticles();

    // The camera moves right by half the area: specks on the left half are now left of it.
    const Qel::Aabb2 moved(50, 0, 150, 100);
    debris.SetArea(moved);
    // No time passes, so a changed position comes from the wrap alone and not from the speck's
    // speed.
    debris.Update(0);
    int wrapped = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const Debris::Particle& old = before[i];
        const Debris::Particle& now = debris.GetParticles()[i];
        EXPECT_TRUE(Inside(now.position, moved));
        // Specks from x 50 on lie in the old and the new area alike and must stay exactly as they
        // were, which is why they are compared without a tolerance.
        if (old.position.x >= 50) {
            EXPECT_EQ(now.position, old.position);
            EXPECT_EQ(now.velocity, old.velocity);
            continue;
        }
        ++wrapped;
        // The speck moves by one area width: at x 20 it is 30 left of the new edge at 50, and
        // comes back at 120, 30 short of the right edge at 150.
        EXPECT_FLOAT_EQ(now.position.x, old.position.x + 100) << "the far side";
        EXPECT_NE(now.position.y, old.position.y) << "a new height";
        EXPECT_NE(now.velocity, old.velocity);
        EXPECT_NE(now.spin, old.spin);
        EXPECT_GE(now.spin, 10.0f);
        EXPECT_LE(now.spin, 20.0f);
        // Alpha 0.2 to 0.4 of 255 is 51 to 102.
        EXPECT_GE(now.color.GetAlpha(), 51);
        EXPECT_LE(now.color.GetAlpha(), 102);
    }
    // About half of the 200 specks start on the left, so this makes sure the wrapped branch was
    // really tested.
    EXPECT_GT(wrapped, 50);

    // Far away (the camera jumped): every speck gets a fresh place in the area.
    const Qel::Aabb2 far(5000, -7000, 5100, -6900);
    // One width of 100 added to the old position would not reach x 5000, so the plain wrap cannot
    // serve here.
    debris.SetArea(far);
    debris.Update(0);
    for (const Debris::Particle& p : debris.GetParticles())
        EXPECT_TRUE(Inside(p.position, far));
}

TEST(DebrisTest, RangesApplyToEverySpeckAtOnce)
{
    Qel::SetRandomSeed(8, 0);
    Debris debris;
    debris.SetArea(Qel::Aabb2(0, 0, 100, 100));
    debris.SetCount(50);
    debris.Update(0);
    // Unit directions are noted before the speed changes. The division is sound because the
    // default speed is not 0.
    std::vector<Vector2> directions;
    for (const Debris::Particle& p : debris.GetParticles())
        directions.push_back(p.velocity * (1.0f / p.velocity.GetLength()));

    // Equal bounds pin the random speed to 3. No update follows, so the setter itself has to
    // rescale the velocities.
    debris.SetSpeed(Range(3, 3));
    for (size_t i = 0; i < directions.size(); ++i) {
        const Vector2 v = debris.GetParticles()[i].velocity;
        EXPECT_NEAR(v.GetLength(), 3.0f, 1e-3f);
        EXPECT_NEAR(v.x / 3.0f, directions[i].x, 1e-3f) << "the direction is kept";
        EXPECT_NEAR(v.y / 3.0f, directions[i].y, 1e-3f);
    }

    // Speed 0 stops every speck where it is; a speed again sets them going.
    debris.SetSpeed(Range(0, 0));
    const std::vector<Vector2> still = Positions(debris);
    debris.Advance(500);
    EXPECT_EQ(Positions(debris), still);
    // A velocity of 0 carries no direction, so after the restart only the distance travelled is
    // checked, not the heading: 1 unit a second for 500 ms is half a unit.
    debris.SetSpeed(Range(1, 1));
    debris.Advance(500);
    int moved = 0;
    for (size_t i = 0; i < still.size(); ++i) {
        const float distance = (debris.GetParticles()[i].position - still[i]).GetLength();
        // Half a unit, unless the speck crossed an edge and came back on the far side.
        if (std::fabs(distance - 0.5f) < 1e-3f)
            ++moved;
        else
            EXPECT_GT(distance, 50.0f);
    }
    // Only specks within half a unit of an edge can wrap, so nearly all 50 must have taken the
    // plain path.
    EXPECT_GT(moved, 40);

    // In 256ths, 512 and 1024 become scales of 2 and 4.
    debris.SetScale(Range(512, 1024));
    debris.SetAlpha(Range(0.5f, 0.5f));
    debris.SetSpin(Range(-90, -90));
    for (const Debris::Particle& p : debris.GetParticles()) {
        EXPECT_GE(p.scale, 2.0f);
        EXPECT_LE(p.scale, 4.0f);
        // Half of 255 is 127.5, cut down to 127, or 0x7F; the colour below it stays white.
        EXPECT_EQ(p.color.value, 0x7FFFFFFFu);
        EXPECT_EQ(p.spin, -90.0f);
    }
    // At -90 degrees a second, 1000 ms turn the speck by exactly -90. The expected value is not
    // brought back into 0 to 360.
    const float rotation = debris.GetParticles()[0].rotation;
    debris.Advance(1000);
    EXPECT_NEAR(debris.GetParticles()[0].rotation, rotation - 90.0f, 1e-3f);
}

TEST(DebrisTest, PropertiesAreReadAndWrittenByName)
{
    std::unique_ptr<Qel::Object> read = QelTest::ReadText(
        "\"Debris\" {\n Name \"specks\"\n TexturePath \"fx/speck.png\"\n Count 25\n Speed [0.1 0.3]\n"
        " Scale [0.5 2]\n Spin [-30 30]\n Alpha [0.25 0.75]\n Color 0x80FF8040\n}\n");
    auto* debris = Qel::DynamicCast<Debris>(read.get());
    ASSERT_NE(debris, nullptr);
    EXPECT_EQ(debris->GetTexturePath(), "fx/speck.png");
    EXPECT_EQ(debris->GetCount(), 25);
    EXPECT_EQ(debris->GetSpeed(), Range(0.1f, 0.3f));
    EXPECT_EQ(debris->GetScale(), Range(0.5f, 2.0f));
    EXPECT_EQ(debris->GetSpin(), Range(-30.0f, 30.0f));
    EXPECT_EQ(debris->GetAlpha(), Range(0.25f, 0.75f));
    EXPECT_EQ(debris->GetColor().value, 0x80FF8040u);
    const std::string text = QelTest::WriteText(*debris);
    // Reading the written text and writing it again must give the same text, so no property is
    // lost or changes on the way.
    EXPECT_EQ(QelTest::WriteText(*QelTest::ReadText(text)), text);
    EXPECT_EQ(QelTest::WriteText(Debris()).find("Speed"), std::string::npos) << "defaults are not written";
}

// Drawn ------------------------------------------------------------------------------------------

class DebrisDrawGlTest : public QelTest::LeafTest {
protected:
    // One motionless speck of the texture at the point, 4 x 4 texels at scale 256.
    std::unique_ptr<Debris> Speck(const std::string& path, Vector2 at)
    {
        // The area's two corners are the same point, which leaves the random position a single
        // possible value. Unlike a default Aabb2, such an area still gets its speck.
        auto debris = std::make_unique<Debris>();
        debris->SetTexturePath(path);
        debris->SetSpeed(Range(0, 0));
        debris->SetScale(Range(256, 256));
        debris->SetArea(Qel::Aabb2(at, at));
        debris->SetCount(1);
        // Makes the speck, so the area and the count have to be set before this.
        debris->Update(0);
        return debris;
    }
};

TEST_F(DebrisDrawGlTest, ASpeckIsDrawnAtItsPlaceInTheFieldsColour)
{
    // The image is plain white, so the field's colour reaches the pixels unchanged.
    WritePng("pics/speck.png", 4, 4, std::vector<uint32_t>(16, White));
    std::unique_ptr<Debris> debris = Speck("pics/speck.png", Vector2(8, 20));
    debris->SetColor(Qel::Color(Red));
    const std::vector<uint32_t>& frame = DrawFrame(*debris);
    // Whatever its rotation, the 4 x 4 quad covers the pixels next to its centre.
    for (auto [x, y] : {std::pair{7, 19}, {8, 19}, {7, 20}, {8, 20}})
        EXPECT_TRUE(Qel::Testing::Near(At(frame, x, y), Red)) << x << "," << y;
    int lit = 0;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            if (At(frame, x, y) != Black) {
                ++lit;
                // A corner of the 4 x 4 quad is 2.83 from its centre, so no covered pixel centre
                // can be further than 3 away at any rotation.
                EXPECT_LE(std::hypot(x + 0.5f - 8.0f, y + 0.5f - 20.0f), 3.0f) << x << "," << y;
            }
    // The quad covers an area of 16 pixels; its random rotation decides how many pixel centres
    // fall inside, hence a range instead of an exact count.
    EXPECT_GE(lit, 12);
    EXPECT_LE(lit, 20);
}

TEST_F(DebrisDrawGlTest, TheRegionSuffixPicksPartOfTheImageAndAlphaBlends)
{
    // Left half red, right half green; the suffix takes the right half.
    std::vector<uint32_t> pixels(64);
    // i % 8 is the column in the 8 pixel wide image: 0 to 3 are red, 4 to 7 green.
    for (int i = 0; i < 64; ++i)
        pixels[size_t(i)] = (i % 8) < 4 ? Red : Green;
    WritePng("pics/halves.png", 8, 8, pixels);
    std::unique_ptr<Debris> debris = Speck("pics/halves.png?400000800800", Vector2(16, 16));
    // The region is kept in fractions of the image, so x from 0.5 to 1 means columns 4 to 7 of 8.
    EXPECT_EQ(debris->GetTextureRegion(), Qel::Aabb2(0.5f, 0, 1, 1));
    // Copied rather than bound to a reference, because the same variable takes the second frame
    // further down.
    std::vector<uint32_t> frame = DrawFrame(*debris);
    EXPECT_TRUE(Qel::Testing::Near(At(frame, 16, 16), Green));

    // The existing speck takes the new alpha without an update. It is stored as 127 of 255, which
    // leaves 0x7F of the full green over black.
    debris->SetAlpha(Range(0.5f, 0.5f));
    frame = DrawFrame(*debris);
    // Half the green over black (the frame's own alpha is the device's business).
    EXPECT_TRUE(Qel::Testing::Near(At(frame, 16, 16) | 0xFF000000u, 0xFF007F00u));
}

TEST_F(DebrisDrawGlTest, AnEmptyFieldNeverLoadsItsImage)
{
    // The image exists, so only the empty field can be the reason that its texture is not loaded.
    WritePng("pics/unused.png", 4, 4, std::vector<uint32_t>(16, White));
    Debris debris;
    debris.SetTexturePath("pics/unused.png");
    debris.SetArea(Qel::Aabb2(0, 0, 32, 32));
    debris.Update(0);
    const std::vector<uint32_t>& frame = DrawFrame(debris);
    // The frame has been drawn by now, so a missing texture shows that drawing did not ask for it.
    EXPECT_EQ(Qel::TextureManager::Instance().FindTexture(debris.GetTextureKey()), nullptr);
    for (uint32_t pixel : frame)
        EXPECT_EQ(pixel, Black);
}

} // namespace DebrisTests
