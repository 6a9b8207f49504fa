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

// Colours are 0xAARRGGBB; the pictures are pale, so a layer's colour is the hue it shows.
struct Scenery::Palette {
    uint32_t water;  // the open water far behind
    uint32_t rocks;  // spires, arches and light shafts
    uint32_t growth; // kelp and coral
    uint32_t fronds; // the dark fronds in front (alpha: how much they hide)
    uint32_t main;   // the caves' rock and their plankton
};

const Scenery::Palette& Scenery::PaletteOf(int stage)
{
    static const Palette palettes[] = {
        {0xFF3C7498, 0xFF6A90B4, 0xFFB8E0B8, 0xB0102A34, 0xFFFFFFFF}, // sunlit reef: clear blue water
        {0xFF327A6A, 0xFF5E8E7C, 0xFFA8E09A, 0xB0082418, 0xFFEEFFF2}, // kelp forest: green water
        {0xFF4C4C8A, 0xFF6C6C9E, 0xFFD0B0E0, 0xB01A1030, 0xFFF4F0FF}, // twilight: violet
        {0xFF7A5040, 0xFF906C5C, 0xFFE0B088, 0xB02C1408, 0xFFFFF2EA}, // volcanic vents: warm rust
        {0xFF345A80, 0xFF506E8C, 0xFFA0D0E8, 0xB00A1A2C, 0xFFEAF6FF}, // the deep: cold steel
    };
    return palettes[std::clamp(stage, 1, 5) - 1];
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
    for (double x = -ReachX + random.Between(2, 8); x < right; x += random.Between(9, 16))
        Place(layer, "LightShaft", 256, 768, x, -ReachY + random.Between(11, 13), random.Between(3.5, 5.5),
              random.Between(11, 13), 0xB0FFFFFF, float(random.Between(-12, 12)));
    for (double x = -ReachX + random.Between(0, 5); x < right; x += random.Between(6, 11)) {
        if (random.Unit() < 0.3)
            Place(layer, "RockArch", 512, 320, x, floor, random.Between(9, 13), random.Between(5.5, 8));
        else
            Place(layer, "RockSpire", 256, 512, x, floor, random.Between(3.5, 6), random.Between(8, 13));
    }
}

void Scenery::Growth(SceneryLayer& layer, Random& random)
{
    const double speed = layer.layer->GetSpeedFactor();
    const double right = m_width * speed + ReachX, floor = m_height * speed + ReachY;
    for (double x = -ReachX + random.Between(0, 3); x < right; x += random.Between(2.5, 5.5)) {
        if (random.Unit() < 0.35)
            Place(layer, "Coral", 256, 256, x, floor - random.Between(0, 1.5), random.Between(2.5, 4), random.Between(2.5, 4));
        else
            Place(layer, "Kelp", 128, 512, x, floor, random.Between(1.6, 2.4), random.Between(6, 10));
    }
}

void Scenery::Fronds(SceneryLayer& layer, Random& random)
{
    const double speed = layer.layer->GetSpeedFactor();
    const double right = m_width * speed + ReachX, floor = m_height * speed + ReachY;
    for (double x = -ReachX + random.Between(4, 10); x < right; x += random.Between(10, 18))
        Place(layer, "Kelp", 128, 512, x, floor, random.Between(2, 2.8), random.Between(5, 8));
}

} // namespace LevelMaker
