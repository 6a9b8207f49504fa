#include "Scenery.h"

#include "src/Common/Debris.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Range.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace LevelMaker {

namespace {

// The value as a level file gives it back, at five decimals: the file holds the picture's value
// exactly.
float AsFileHoldsIt(double value)
{
    char text[Qel::FloatTextCapacity];
    const size_t length = Qel::FormatFloat(float(value), text);
    double read = 0.0;
    std::from_chars(text, text + length, read);
    return float(read);
}

// How far beyond the camera's reach a layer's pictures go: half a wide screen and a bit more, so
// no window shape shows their end.
constexpr double ReachX = 11.0;
constexpr double ReachY = 7.0;
constexpr const char* Plankton = "Data\\Particles\\Plankton_01.png";

} // namespace

// Colours are 0xAARRGGBB; the pictures are pale, so a layer's colour is the hue it shows. Each stage
// has a hue of its own, and its water is lit well above its rock: the rock's tint darkens the tile
// materials so that the caves' walls stand out dark against the water whatever the material.
struct Scenery::Palette {
    uint32_t water;  // the open water far behind
    uint32_t rocks;  // spires, arches and light shafts
    uint32_t growth; // kelp and coral
    uint32_t fronds; // the dark fronds in front (alpha: how much they hide)
    uint32_t main;   // the caves' rock and their plankton
    // The tile materials of the stage's caves, taking turns from level to level.
    const char* materials[2];
};

const Scenery::Palette& Scenery::PaletteOf(int stage)
{
    static const Palette palettes[] = {
        // sunlit reef: clear blue water over rose coral rock
        {0xFF3C7CE8, 0xFF6C98E0, 0xFFC0F4C8, 0x900E2838, 0xFFD8C4DC, {"Reef", "Sand"}},
        // kelp forest: jade water, sand and limestone
        {0xFF34B080, 0xFF5CB090, 0xFFC8F49C, 0x90062818, 0xFFC8CCB4, {"Sand", "Limestone"}},
        // twilight: violet water, pale limestone and coral
        {0xFF8A6CE8, 0xFF9C88D8, 0xFFF0C4F4, 0x90180E30, 0xFFC4BEDC, {"Limestone", "Reef"}},
        // volcanic vents: amber-brown water, black basalt
        {0xFFD88A3C, 0xFFD08A5A, 0xFFFFD08C, 0x902C1206, 0xFFE8D4CC, {"Basalt", "Sand"}},
        // the abyss: turquoise water, brighter than the reef's and greener, round black basalt
        {0xFF30C4C0, 0xFF58B8C4, 0xFFB8F4F0, 0x90062428, 0xFFDCC8D8, {"Basalt", "Limestone"}},
    };
    return palettes[std::clamp(stage, 1, 5) - 1];
}

const char* Scenery::Material(int stage, int number)
{
    return PaletteOf(stage).materials[size_t(number - 1) % 2];
}

Scenery::Scenery(int stage, double width, double height, Random& random)
    : m_palette(PaletteOf(stage)), m_width(width), m_height(height)
{
    // Front to back, in file order: the first layer is drawn last, over the others.
    m_front.push_back(MakeLayer("Fronds", 1.25f, m_palette.fronds));
    Fronds(m_front.back(), random);
    AddPlankton(*m_front.back().layer, 14, 1.6f, 0.55f);

    m_behind.push_back(MakeLayer("Growth", 0.75f, m_palette.growth));
    Growth(m_behind.back(), random);
    m_behind.push_back(MakeLayer("Rocks", 0.45f, m_palette.rocks));
    Rocks(m_behind.back(), random);
    m_behind.push_back(MakeLayer("Water", 0.15f, m_palette.water));
    Water(m_behind.back());
    // The water's backdrop fills the whole level behind everything: it comes locked, so that a
    // press on open water in the editor starts a box instead of taking hold of the backdrop.
    m_behind.back().layer->SetLocked(true);
}

void Scenery::DressMain(Layer& main) const
{
    main.SetColor(Qel::Color(m_palette.main));
    AddPlankton(main, 40, 1.0f, 0.7f);
}

SceneryLayer Scenery::MakeLayer(const char* name, float speed, uint32_t color) const
{
    SceneryLayer made{std::make_unique<Layer>(), std::make_unique<Qel::Scene>()};
    made.layer->SetName(name);
    made.layer->SetSpeedFactor(speed);
    made.layer->SetColor(Qel::Color(color));
    made.graphics->SetName("LevelGraphics");
    return made;
}

void Scenery::AddPlankton(Layer& layer, int count, float scale, float alpha)
{
    Debris& debris = *layer.GetDebris();
    debris.SetTexturePath(Plankton);
    debris.SetCount(count);
    debris.SetSpeed(Range(0.05f, 0.35f));
    debris.SetScale(Range(scale * 0.5f, scale * 1.2f));
    debris.SetSpin(Range(-40.0f, 40.0f));
    debris.SetAlpha(Range(alpha * 0.4f, alpha));
}

void Scenery::Place(SceneryLayer& layer, const char* picture, double pixelsWide, double pixelsHigh, double x, double y,
                    double unitsWide, double unitsHigh, uint32_t color, float rotation) const
{
    auto* image = new Qel::Image;
    image->SetName(picture);
    image->SetTexturePath(std::string("Data\\LandscapeElements\\") + picture + ".png");
    image->SetSize(Qel::Vector2(float(pixelsWide), float(pixelsHigh)));
    // Standing on its foot: the position is the middle of the picture's lower edge.
    image->SetPivot(Qel::Vector2(0.5f, 1.0f));
    image->SetScale(Qel::Vector2(AsFileHoldsIt(unitsWide / pixelsWide), AsFileHoldsIt(unitsHigh / pixelsHigh)));
    // At whole pixels, so the written numbers stay short.
    const double pixelsPerUnit = Pixels::PerGameUnit;
    image->SetPosition(Pixels::ToGameUnits(
        Qel::Vector2(float(std::round(x * pixelsPerUnit)), float(std::round(y * pixelsPerUnit)))));
    image->SetRotation(AsFileHoldsIt(rotation));
    image->SetColor(Qel::Color(color));
    layer.graphics->GetChildren().Add(image);
}

// A layer of speed s sees the camera's reach scaled by s: from -Reach to s x size + Reach.
void Scenery::Water(SceneryLayer& layer)
{
    const double speed = layer.layer->GetSpeedFactor();
    const double right = m_width * speed + ReachX, top = -ReachY, bottom = m_height * speed + ReachY;
    constexpr double Column = 12.0;
    for (double x = -ReachX; x < right; x += Column)
        Place(layer, "Backdrop", 256, 256, x + Column / 2, bottom, Column + 0.5, bottom - top);
}

void Scenery::Rocks(SceneryLayer& layer, Random& random)
{
    const double speed = layer.layer->GetSpeedFactor();
    const double right = m_width * speed + ReachX, floor = m_height * speed + ReachY;
    // Light shafts from above first, so the rocks stand in front of them.
    // Each draw is a statement of its own: the order of a call's arguments is the compiler's, and
    // the data must come out the same from every build. The draws keep the order they have always had.
    for (double x = -ReachX + random.Between(2, 8); x < right; x += random.Between(9, 16)) {
        const float rotation = float(random.Between(-12, 12));
        const double high = random.Between(11, 13), wide = random.Between(3.5, 5.5);
        const double y = -ReachY + random.Between(11, 13);
        Place(layer, "LightShaft", 256, 768, x, y, wide, high, 0xB0FFFFFF, rotation);
    }
    for (double x = -ReachX + random.Between(0, 5); x < right; x += random.Between(6, 11)) {
        if (random.Unit() < 0.3) {
            const double high = random.Between(5.5, 8), wide = random.Between(9, 13);
            Place(layer, "RockArch", 512, 320, x, floor, wide, high);
        } else {
            const double high = random.Between(8, 13), wide = random.Between(3.5, 6);
            Place(layer, "RockSpire", 256, 512, x, floor, wide, high);
        }
    }
}

void Scenery::Growth(SceneryLayer& layer, Random& random)
{
    const double speed = layer.layer->GetSpeedFactor();
    const double right = m_width * speed + ReachX, floor = m_height * speed + ReachY;
    for (double x = -ReachX + random.Between(0, 3); x < right; x += random.Between(2.5, 5.5)) {
        if (random.Unit() < 0.35) {
            const double high = random.Between(2.5, 4), wide = random.Between(2.5, 4);
            const double y = floor - random.Between(0, 1.5);
            Place(layer, "Coral", 256, 256, x, y, wide, high);
        } else {
            const double high = random.Between(6, 10), wide = random.Between(1.6, 2.4);
            Place(layer, "Kelp", 128, 512, x, floor, wide, high);
        }
    }
}

void Scenery::Fronds(SceneryLayer& layer, Random& random)
{
    const double speed = layer.layer->GetSpeedFactor();
    const double right = m_width * speed + ReachX, floor = m_height * speed + ReachY;
    for (double x = -ReachX + random.Between(4, 10); x < right; x += random.Between(10, 18)) {
        const double high = random.Between(5, 8), wide = random.Between(2, 2.8);
        Place(layer, "Kelp", 128, 512, x, floor, wide, high);
    }
}

} // namespace LevelMaker
