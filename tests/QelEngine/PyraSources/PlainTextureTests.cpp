// Device textures made from images: format fallbacks, padding, mip chains, pixel copies, image
// file search and render targets, drawn and read back on the headless device.

#include "TextureTestSupport.h"

#include "QelEngine/PyraSources/Platforms/Win32/Win32PlainTexture.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32RenderTargetTexture.h"

#include "QelEngine/PyraSources/Common/FontSystem.h"

#include "Host/Gpu/Matrix.h"

#include <cstring>

namespace Qel::Testing {
namespace {

// A failed decode is recorded as a test failure, and the image is returned anyway, never null.
std::unique_ptr<MemoryTexture> Decoded(const Bytes& file, ImageType type)
{
    auto image = std::make_unique<MemoryTexture>();
    EXPECT_EQ(image->TryLoad(file.data(), file.size(), type), "");
    return image;
}

using PlainTextureGlTest = TextureTest;

// Gives the smallest power of two not below n: 1 stays 1, 3 becomes 4 and 8 stays 8. Zero and
// negative values give 1. Above 2^30 the shift would overflow, far beyond the sizes used here.
int NextPowerOfTwoOf(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

TEST_F(PlainTextureGlTest, ImagesArePaddedToPowersOfTwoAndDrawOnlyTheImage)
{
    // 3 x 2 RGB: a row of red, green, blue over a row of white, grey, black.
    const Bytes samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 0, 0, 0};
    MemoryTexture image;
    const Bytes png = MakePng(3, 2, PNG_COLOR_TYPE_RGB, 8, samples);
    ASSERT_EQ(image.TryLoad(png.data(), png.size(), ImagePNG), "");
    Win32::PlainTexture texture;
    texture.Create(image, 0);
    EXPECT_EQ(texture.GetAllocatedWidth(), 4);
    EXPECT_EQ(texture.GetAllocatedHeight(), 2);
    EXPECT_EQ(texture.GetFormat(), FormatRGBA8) << "the device has no 24-bit format";
    EXPECT_EQ(texture.GetMemorySize(), 4 * 2 * 4);
    // The scales are the picture's share of the padded texture: 3 / 4 across and 2 / 2 down.
    // Drawing with them keeps the fourth column, which is padding, out of the frame.
    EXPECT_FLOAT_EQ(texture.GetUScale(), 0.75f);
    EXPECT_FLOAT_EQ(texture.GetVScale(), 1.0f);
    EXPECT_EQ(texture.horizontalScale, 1.0f);

    const std::vector<uint32_t> frame = Draw(texture);
    const uint32_t expected[2][3] = {{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}, {0xFFFFFFFFu, 0xFF808080u, 0xFF000000u}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(frame, x, y), expected[y][x]) << x << "," << y;
}

TEST_F(PlainTextureGlTest, LargeImagesPadToTheNextPowers)
{
    MemoryTexture image(300, 200, FormatRGBA8, 1, 1, 1);
    Win32::PlainTexture texture;
    texture.Create(image, 0);
    // 300 goes up to 512 and 200 to 256, each side by itself, so the texture need not be square.
    EXPECT_EQ(texture.GetAllocatedWidth(), 512);
    EXPECT_EQ(texture.GetAllocatedHeight(), 256);
    EXPECT_EQ(texture.GetMemorySize(), 512 * 256 * 4);
    EXPECT_EQ(texture.GetDeviceTexture()->Width(), 512);
}

TEST_F(PlainTextureGlTest, FormatsTheDeviceLacksAreConvertedOnUpload)
{
    // One 4 x 4 block of red (DXT1), then 16-bit and 32-bit images of a known colour.
    const Bytes dxt1 = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    Bytes rgba4(32), rgb565(32), rgb8(48);
    // Every pixel of an image gets the same colour, so the test does not depend on which one is
    // read back. The 16-bit values are stored low byte first.
    for (int i = 0; i < 16; ++i) {
        rgba4[size_t(2 * i)] = 0x4F, rgba4[size_t(2 * i + 1)] = 0xFA; // 0xFA4F
        rgb565[size_t(2 * i)] = 0xE0, rgb565[size_t(2 * i + 1)] = 0x07; // green
        rgb8[size_t(3 * i)] = 0x30, rgb8[size_t(3 * i + 1)] = 0x20, rgb8[size_t(3 * i + 2)] = 0x10;
    }
    struct Case {
        const char* name;
        Bytes file;
        ImageType type;
        TextureFormat format;
        Host::Gpu::Format deviceFormat;
        uint32_t colour;
    };
    // The 16-bit formats reach the device as they are, while DXT1 and 24-bit images become 32-bit
    // ones. The value 0xFA4F widens digit by digit to 0xFFAA44FF.
    const Case cases[] = {
        {"dxt1", MakeDds(4, 4, "DXT1", 0, 0, dxt1), ImageDDS, FormatRGBA8, Host::Gpu::Format::BGRA8, 0xFFFF0000u},
        {"rgba4", MakeDds(4, 4, "", 16, 0, rgba4), ImageDDS, FormatRGBA4, Host::Gpu::Format::BGRA4, 0xFFAA44FFu},
        {"565", MakePvr(4, 4, 19, 0, 0, rgb565), ImagePVR, FormatR5G6B5, Host::Gpu::Format::RGB565, 0xFF00FF00u},
        {"888", MakePvr(4, 4, 21, 0, 0, rgb8), ImagePVR, FormatRGBA8, Host::Gpu::Format::BGRA8, 0xFF102030u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Win32::PlainTexture texture;
        // The decoded image is a temporary that is gone after this statement, so the drawing below
        // relies on the texture holding its own pixels.
        texture.Create(*Decoded(c.file, c.type), 0);
        EXPECT_EQ(texture.GetFormat(), c.format);
        EXPECT_EQ(texture.GetDeviceTexture()->GetFormat(), c.deviceFormat);
        const std::vector<uint32_t> frame = Draw(texture);
        EXPECT_EQ(At(frame, 1, 2), c.colour);
    }
}

TEST_F(PlainTextureGlTest, BlockImagesNarrowerThanABlockUploadTheirPicture)
{
    // A DXT image keeps whole 4 x 4 blocks while its texture is padded only to powers of two, so a
    // picture 1 or 2 pixels wide or high has a block larger than its texture. Block: the left
    // half red, the right half blue (colour 0 red, colour 1 blue, indices 0 0 1 1 per row).
    const Bytes block = {0x00, 0xF8, 0x1F, 0x00, 0x50, 0x50, 0x50, 0x50};
    const Bytes blue = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0}; // every further block
    // Red only in the left half of the first block; the rest of it and every further block are
    // blue.
    auto expected = [](int x, int y) { return x < 2 && y < 4 ? 0xFFFF0000u : 0xFF0000FFu; };
    for (auto [w, h] : {std::pair{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 8}, {8, 2}, {3, 1}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Bytes levels;
        // Partly covered blocks count as whole ones: 8 x 2 pixels take 2 x 1 blocks and 2 x 8 take
        // 1 x 2.
        const int blocks = ((w + 3) / 4) * ((h + 3) / 4);
        for (int i = 0; i < blocks; ++i)
            Append(levels, i == 0 ? block : blue);
        // Both ways of uploading are tried, the single level and the one with a mip chain.
        for (int flags : {0, int(TextureMipMaps)}) {
            Win32::PlainTexture texture;
            texture.Create(*Decoded(MakeDds(w, h, "DXT1", 0, 0, levels), ImageDDS), flags);
            EXPECT_EQ(texture.GetAllocatedWidth(), NextPowerOfTwoOf(w));
            EXPECT_EQ(texture.GetAllocatedHeight(), NextPowerOfTwoOf(h));
            const std::vector<uint32_t> frame = Draw(texture);
            EXPECT_EQ(At(frame, 0, 0), 0xFFFF0000u);
            // The far corner shows whether the right block was read: for 2 x 8 it lies in the
            // second block and must be blue, for 2 x 2 it is still in the red half of the first.
            EXPECT_EQ(At(frame, w - 1, h - 1), expected(w - 1, h - 1));
            EXPECT_EQ(At(frame, w, 0), 0xFF000000u); // nothing beyond the picture
        }
    }
}

// A full mip chain of DXT1, DXT5 or 32-bit levels, each level one colour. In our own layout level
// i covers the block-rounded size halved i times; common writers halve the picture's size and
// round each level up to whole blocks.
enum class ChainLayout { Ours, HalvedPicture };

// Seven different colours, reused from the start at level 7, so a level never shares its colour
// with the one before or after it.
constexpr uint16_t LevelColours565[] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF, 0xFFFF};

// Widens the 16-bit colour to 32 bits, giving both the bytes of uncompressed levels and the colour
// expected when any chain is read or drawn.
uint32_t LevelColour(int level)
{
    return uint32_t(Color::FromRGB565(LevelColours565[level % 7]));
}

// Writes the levels one after another in the given layout, with no gaps. For an empty fourCC the
// two layouts give the same bytes, as there are no blocks to round to.
Bytes MakeDdsChain(int w, int h, const std::string& fourCC, ChainLayout layout)
{
    const int levels = Host::Gpu::FullMipChain(w, h);
    const bool blocks = !fourCC.empty();
    // The layouts differ in what is halved. For 18 x 18, ours halves 20 to 20, 10, 5, 2, 1 and the
    // other gives 18, 9, 4, 2, 1. Rounded up to blocks, level 2 is 2 x 2 blocks in ours but a
    // single one in the other, and every level after it starts at a different offset.
    const int baseW = blocks && layout == ChainLayout::Ours ? (w + 3) & ~3 : w;
    const int baseH = blocks && layout == ChainLayout::Ours ? (h + 3) & ~3 : h;
    Bytes data;
    for (int i = 0; i < levels; ++i) {
        int columns = std::max(1, baseW >> i), rows = std::max(1, baseH >> i);
        const uint16_t c = LevelColours565[i % 7];
        if (blocks) {
            columns = (columns + 3) & ~3, rows = (rows + 3) & ~3;
            Bytes block = {uint8_t(c), uint8_t(c >> 8), 0, 0, 0, 0, 0, 0}; // every pixel colour 0
            // A DXT5 block has its 8 alpha bytes in front of the colours. The first alpha is 0xFF
            // and all indices are 0.
            if (fourCC == "DXT5")
                block.insert(block.begin(), {0xFF, 0x00, 0, 0, 0, 0, 0, 0}); // every pixel alpha 255
            for (int b = 0; b < columns / 4 * (rows / 4); ++b)
                Append(data, block);
        } else {
            const uint32_t argb = LevelColour(i);
            for (int p = 0; p < columns * rows; ++p)
                for (int k = 0; k < 4; ++k)
                    data.push_back(uint8_t(argb >> (8 * k)));
        }
    }
    // The bit count of 32 is passed for every format; MakeDds ignores it when there is a fourCC.
    return MakeDds(w, h, fourCC, 32, levels, data);
}

TEST_F(PlainTextureGlTest, DdsMipChainsLoadInOurLayoutAndInTheCommonWritersLayout)
{
    const std::pair<int, int> sizes[] = {{1, 1},   {2, 2},   {3, 3},  {5, 5},  {18, 18},
                                         {50, 50}, {91, 91}, {91, 69}, {300, 200}};
    for (auto [w, h] : sizes)
        for (const char* fourCC : {"DXT1", "DXT5", ""})
            for (ChainLayout layout : {ChainLayout::Ours, ChainLayout::HalvedPicture}) {
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + (*fourCC ? fourCC : "RGBA8") +
                             (layout == ChainLayout::Ours ? " our layout" : " writers' layout"));
                const Bytes file = MakeDdsChain(w, h, fourCC, layout);
                const int levels = Host::Gpu::FullMipChain(w, h);
                MemoryTexture image;
                ASSERT_EQ(image.TryLoad(file.data(), file.size(), ImageDDS), "");
                ASSERT_EQ(image.GetLevelCount(), levels);
                for (int i = 0; i < levels; ++i) {
                    // Every level holds its colour up to the last pixel of its picture.
                    int columns = 0, rows = 0;
                    // Columns and rows are the stored extent of the level, which can be larger
                    // than its picture because of whole blocks, and ReadPixel needs that extent to
                    // find a pixel.
                    MemoryTexture::LevelExtent(image.GetFormat(), image.GetAllocatedWidth(),
                                               image.GetAllocatedHeight(), i, columns, rows);
                    // The last pixel of the picture at this level, with each side held at 1 or
                    // more: 91 x 69 at level 3 is 11 x 8, so the corner is 10, 7. A chain read in
                    // the wrong layout would run into the colour of another level.
                    const int lastX = std::max(1, w >> i) - 1, lastY = std::max(1, h >> i) - 1;
                    for (auto [x, y] : {std::pair{0, 0}, {lastX, lastY}})
                        EXPECT_EQ(uint32_t(MemoryTexture::ReadPixel(image.GetFormat(), image.GetLevelData(i),
                                                                    size_t(image.GetLevelSize(i)), columns, rows,
                                                                    x, y)),
                                  LevelColour(i))
                            << "level " << i << " at " << x << "," << y;
                }

                Win32::PlainTexture texture;
                texture.Create(image, TextureMipMaps);
                EXPECT_EQ(texture.GetLevelCount(), levels);
                // Drawn at 1 / 2^i of its size, the texture shows level i.
                for (int i = 0; i < levels; ++i) {
                    // At level i the quad covers about as many pixels as that level has, so the
                    // device picks it. At the last levels that is roughly one pixel, which is why
                    // only the corner is compared.
                    const float scale = 1.0f / float(1 << i);
                    renderer.BeginRenderFrame();
                    renderer.ClearScreen(0xFF000000u);
                    renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Side), float(Side)));
                    renderer.DrawTexturedRect2d(&texture, Vector2(0, 0), Vector2(float(w) * scale, float(h) * scale),
                                                Vector2(0, 0), Vector2(1, 1), 0.0f, Vector2(1, 1),
                                                Color(0xFFFFFFFFu), 0);
                    renderer.EndRenderFrame();
                    // Makes the renderer let go of the texture, which is destroyed at the end of
                    // this pass of the loop.
                    renderer.SetCurrentTexture(nullptr, 0);
                    EXPECT_TRUE(Near(At(host.frames.back(), 0, 0), LevelColour(i))) << "level " << i;
                }
            }
}

TEST(DdsChainTest, AFileMatchingNeitherLayoutIsRefused)
{
    // 18 x 18 DXT1: 320 bytes of levels in our layout, 296 in the writers'.
    const Bytes ours = MakeDdsChain(18, 18, "DXT1", ChainLayout::Ours);
    const Bytes writers = MakeDdsChain(18, 18, "DXT1", ChainLayout::HalvedPicture);
    // Checked first because the sizes in the table below are counted from these: 128 bytes of
    // header plus the levels.
    ASSERT_EQ(ours.size(), 128u + 320u);
    ASSERT_EQ(writers.size(), 128u + 296u);
    struct Case {
        const char* name;
        size_t size;
        bool accepted;
    };
    // The two layouts can only be told apart by length. From 320 bytes of levels on, the file is
    // taken as ours and extra bytes are ignored; exactly 296 bytes are the writers' layout; any
    // other length is refused, even one byte more than 296.
    const Case cases[] = {{"ours", 448, true},          {"ours and more", 449, true}, {"writers'", 424, true},
                          {"writers' short", 423, false}, {"writers' and more", 425, false},
                          {"between", 447, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resizing cuts or pads with zeros to the wanted length. 423 is the writers' file less one
        // byte, while 425 and 447 are our file cut short and 449 is ours with one byte added.
        Bytes file = c.size <= writers.size() ? writers : ours;
        file.resize(c.size, 0);
        MemoryTexture image;
        EXPECT_EQ(image.TryLoad(file.data(), file.size(), ImageDDS),
                  c.accepted ? "" : "DDS file is shorter than its levels");
    }
}

TEST(PlainTextureFormatTest, FallbacksAndRefusals)
{
    // Compressed and 24-bit images go to 32 bits, and 16-bit formats stay as they are. A format
    // with no fallback ends the process instead of being given some other one.
    EXPECT_EQ(Win32::PickSupportedFormat(FormatDXT5), FormatRGBA8);
    EXPECT_EQ(Win32::PickSupportedFormat(FormatRGB8), FormatRGBA8);
    EXPECT_EQ(Win32::PickSupportedFormat(FormatR5G6B5), FormatR5G6B5);
    EXPECT_EQ(Win32::PickSupportedFormat(FormatRGBA4), FormatRGBA4);
    EXPECT_DEATH(Win32::PickSupportedFormat(FormatPVRTC4), "GetD3DFormat\\(\\): Invalid texture format");
    EXPECT_DEATH(Win32::PickSupportedFormat(FormatRGB5A3), "GetD3DFormat\\(\\): Invalid texture format");
}

TEST_F(PlainTextureGlTest, MipChainsAreKeptGeneratedOrLeftOut)
{
    // A 4 x 4 image with 3 levels of different colours, and one with a single level.
    Bytes levels;
    // 16, 4 and 1 pixels of red, green and blue, 84 bytes together. The first 64 are level 0,
    // which the single-level image below is made of.
    for (auto [count, colour] : {std::pair{16, 0xFFFF0000u}, {4, 0xFF00FF00u}, {1, 0xFF0000FFu}})
        for (int i = 0; i < count; ++i)
            for (int b = 0; b < 4; ++b)
                levels.push_back(uint8_t(colour >> (8 * b)));
    const auto chain = Decoded(MakeDds(4, 4, "", 32, 3, levels), ImageDDS);
    const auto single = Decoded(MakeDds(4, 4, "", 32, 1, Bytes(levels.begin(), levels.begin() + 64)), ImageDDS);
    struct Case {
        const MemoryTexture* image;
        int flags;
        int levels;
    };
    // The flag decides, not the file: without it a chain in the file is dropped, and with it an
    // image of one level gets the missing two, 2 x 2 and 1 x 1.
    const Case cases[] = {{chain.get(), TextureMipMaps, 3}, {chain.get(), 0, 1}, {single.get(), TextureMipMaps, 3}, {single.get(), 0, 1}};
    for (const Case& c : cases) {
        Win32::PlainTexture texture;
        texture.Create(*c.image, c.flags);
        EXPECT_EQ(texture.GetLevelCount(), c.levels);
    }
    // The smallest level drawn: a 4 x 4 texture squeezed onto one pixel uses the 1 x 1 level.
    Win32::PlainTexture texture;
    // The file's levels must be used as they are. A chain computed again from level 0 would be red
    // throughout, while the 1 x 1 level of this file is blue.
    texture.Create(*chain, TextureMipMaps);
    renderer.BeginRenderFrame();
    renderer.ClearScreen(0xFF000000u);
    renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Side), float(Side)));
    renderer.DrawTexturedRect2d(&texture, Vector2(0, 0), Vector2(1, 1), Vector2(0, 0), Vector2(1, 1), 0.0f,
                                Vector2(1, 1), Color(0xFFFFFFFFu), 0);
    renderer.EndRenderFrame();
    // Unbound before the local texture is destroyed at the end of the test.
    renderer.SetCurrentTexture(nullptr, 0);
    EXPECT_TRUE(Near(At(host.frames.back(), 0, 0), 0xFF0000FFu, 8));
}

// The built-in font's sheet, the texture the program asks a mip chain of at start-up: its levels
// are made on the processor as it loads, and drawn at every zoom they show what the chain the
// device builds from the same level 0 shows, pixel for pixel.
TEST_F(PlainTextureGlTest, ChainsMadeAsTheImageLoadsDrawAsTheDevicesOwnAtEveryZoom)
{
    MemoryTexture image;
    ASSERT_EQ(image.TryLoad(Detail::SystemFontImage, Detail::SystemFontImageSize, ImagePNG), "");
    ASSERT_EQ(image.GetFormat(), FormatRGBA8);
    Win32::PlainTexture made;
    made.Create(image, TextureMipMaps);
    const int w = made.GetAllocatedWidth(), h = made.GetAllocatedHeight();
    // The smallest zoom of 0.1 shrinks by a little more than three halvings, so more than six
    // levels leave enough of them for every zoom below.
    ASSERT_GT(made.GetLevelCount(), 6);

    namespace Gpu = Host::Gpu;
    Gpu::Device& device = Win32::GetTextureRenderer().GetCurrentDevice();
    // The device's own chain, from level 0 as the texture holds it: the picture, then transparency.
    auto built = device.NewTexture(w, h, made.GetLevelCount(), Gpu::Format::BGRA8, false);
    ASSERT_TRUE(built);
    // Starts all zero, which is transparent, so the padding right of and below the picture needs
    // no further work.
    std::vector<uint32_t> level0(size_t(w) * size_t(h), 0);
    // Copied row by row because the image's pitch and the padded texture's row of w pixels differ;
    // one copy of the whole level would shear the picture.
    for (int y = 0; y < image.GetHeight(); ++y)
        std::memcpy(&level0[size_t(y) * size_t(w)], image.GetLevelData(0) + size_t(y) * size_t(image.GetPitch()),
                    size_t(image.GetWidth()) * 4);
    ASSERT_TRUE(device.Upload(*built, 0, {0, 0, w, h}, level0.data(), w * 4));
    // Has to follow the upload, since the smaller levels are computed from what level 0 holds at
    // that time.
    device.BuildMipChain(*built);

    constexpr int Canvas = 200;
    auto canvas = device.NewTexture(Canvas, Canvas, 1, Gpu::Format::BGRA8, true);
    ASSERT_TRUE(canvas);
    Gpu::Surface& target = *device.TextureSurface(*canvas);
    device.SetTarget(&target);
    device.SetTransform(Gpu::Slot::World, Gpu::Identity());
    device.SetTransform(Gpu::Slot::View, Gpu::Identity());
    // The view starts at 0.5 on both axes and y runs downwards, so a vertex at 3.3 lands 2.8
    // pixels from the left edge of the canvas.
    device.SetTransform(Gpu::Slot::Projection,
                        Gpu::OrthoOffCenterRH(0.5f, Canvas + 0.5f, Canvas + 0.5f, 0.5f, -1, 1));
    device.SetBlend(false);
    device.SetCombine(Gpu::Combine::Modulate);
    for (float zoom : {1.0f, 0.8f, 0.6f, 0.5f, 0.4f, 0.3f, 0.25f, 0.15f, 0.1f}) {
        // The fractional origin keeps texel and pixel edges from lining up, even at zoom 1, so
        // that filtering takes part in the comparison.
        const float x0 = 3.3f, y0 = 2.7f, x1 = x0 + float(w) * zoom, y1 = y0 + float(h) * zoom;
        // The corners run around the quad in order, as a triangle fan needs; parts beyond the
        // canvas are cut off.
        const Gpu::TexturedVertex quad[4] = {{x0, y0, 0, 0xFFFFFFFFu, 0, 0}, {x1, y0, 0, 0xFFFFFFFFu, 1, 0},
                                             {x1, y1, 0, 0xFFFFFFFFu, 1, 1}, {x0, y1, 0, 0xFFFFFFFFu, 0, 1}};
        std::vector<uint32_t> frames[2];
        // The same quad over the same background, first with the chain made at loading and then
        // with the device's, so that the chains are all that differs between the two frames.
        for (int i = 0; i < 2; ++i) {
            device.Clear(0xFF203040u);
            device.Bind(0, i == 0 ? made.GetDeviceTexture() : built.get());
            device.Draw(Gpu::Topology::TriangleFan, Gpu::Layout::Textured, quad, 4);
            frames[i] = device.Read(target);
        }
        int worst = 0, lit = 0;
        for (size_t p = 0; p < frames[0].size(); ++p) {
            // Counts pixels that differ from the background. Without this check two frames with
            // nothing drawn would compare as equal and pass.
            lit += frames[1][p] != 0xFF203040u;
            // Each channel is compared by itself, alpha included, and the largest difference over
            // the frame is kept. It must be 0, with no tolerance for rounding.
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int(frames[0][p] >> shift & 0xFF) - int(frames[1][p] >> shift & 0xFF)));
        }
        EXPECT_GT(lit, 100) << "zoom " << zoom;
        EXPECT_EQ(worst, 0) << "zoom " << zoom;
    }
    // The device outlives this test while the canvas and the built texture do not, so both are
    // detached before they are destroyed.
    device.Bind(0, nullptr);
    device.SetTarget(nullptr);
}

TEST_F(PlainTextureGlTest, PixelAccessKeepsACopyOfTheImage)
{
    const Bytes pixels = {0x30, 0x20, 0x10, 0x80, 0, 0, 0, 0};
    const auto image = Decoded(MakePvr(2, 1, 18, 0, 0, pixels), ImagePVR);
    Win32::PlainTexture with, without;
    with.Create(*image, TexturePixelAccess);
    without.Create(*image, 0);
    EXPECT_TRUE(with.HasPixelAccess());
    EXPECT_EQ(uint32_t(with.GetPixel(0, 0)), 0x80102030u);
    EXPECT_EQ(uint32_t(with.GetPixel(1, 0)), 0u);
    // The kept copy counts as well: 8 bytes on the device plus 8 for the image.
    EXPECT_EQ(with.GetMemorySize(), 2 * 1 * 4 + 2 * 1 * 4);
    EXPECT_FALSE(without.HasPixelAccess());
    // Without a kept copy there is nothing to read, and the texture answers opaque white instead
    // of the image's 0x80102030.
    EXPECT_EQ(uint32_t(without.GetPixel(0, 0)), 0xFFFFFFFFu);
    // An image given up is kept itself, with the same pixels.
    Win32::PlainTexture keeping;
    // A copy is given away so that the shared image stays whole.
    MemoryTexture given;
    given = *image;
    keeping.Create(std::move(given), TexturePixelAccess);
    EXPECT_TRUE(keeping.HasPixelAccess());
    EXPECT_EQ(uint32_t(keeping.GetPixel(0, 0)), 0x80102030u);
    EXPECT_EQ(uint32_t(keeping.GetPixel(1, 0)), 0u);
    // Moving the image in costs the same memory as copying it, since one image is kept either way.
    EXPECT_EQ(keeping.GetMemorySize(), with.GetMemorySize());
}

TEST_F(PlainTextureGlTest, FilesAreSearchedAsDdsThenPvrThenPng)
{
    const Bytes png = MakePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3});
    const Bytes dds = MakeDds(1, 1, "", 32, 0, {3, 2, 1, 0xFF});
    WriteFile("search/both.png", png);
    WriteFile("search/both.dds", dds);
    WriteFile("search/only.png", png);
    std::string found;
    // The name is passed without an extension and the file found comes back with one. With both
    // files present the DDS wins over the PNG.
    EXPECT_TRUE(FindImageFile("search/both", found));
    EXPECT_EQ(found, "search/both.dds");
    EXPECT_TRUE(FindImageFile("search/only", found));
    EXPECT_EQ(found, "search/only.png");
    EXPECT_FALSE(FindImageFile("search/none", found));
}

TEST_F(PlainTextureGlTest, FolderAttributesChooseMipMapsAndPixelAccess)
{
    WriteFile("attr/plain.dds", MakeDds(4, 4, "", 32, 0, Bytes(64, 0x7F)));
    WriteFile("attr/special/hit.dds", MakeDds(4, 4, "", 32, 0, Bytes(64, 0x7F)));
    // The attributes apply to the files of the folder they lie in, here all of them through '*'.
    // The texture in the parent folder keeps the defaults, one level and no pixel access.
    WriteAttributes("attr/special/.attributes", "'*' PixelAccess 'true'\n'*' MipMaps 'true'\n");
    Win32::PlainTexture plain, special;
    plain.LoadFromFile("attr/plain.dds");
    special.LoadFromFile("attr/special/hit.dds");
    EXPECT_FALSE(plain.HasPixelAccess());
    EXPECT_EQ(plain.GetLevelCount(), 1);
    EXPECT_TRUE(special.HasPixelAccess());
    // The file has a single level, so the chain of 4 x 4, 2 x 2 and 1 x 1 is made at loading.
    EXPECT_EQ(special.GetLevelCount(), 3);
    EXPECT_EQ(uint32_t(special.GetPixel(3, 3)), 0x7F7F7F7Fu);
}

TEST_F(PlainTextureGlTest, ABrokenFileIsFatalNamingIt)
{
    // Four bytes are only half of the PNG signature, so the file is refused before any chunk is
    // read.
    WriteFile("broken/fish.png", Bytes{0x89, 'P', 'N', 'G'});
    Win32::PlainTexture texture;
    EXPECT_DEATH(texture.LoadFromFile("broken/fish.png"), "Invalid PNG header \\(file \"broken/fish.png\"\\)");
}

TEST_F(PlainTextureGlTest, RenderTargetsAreMadeOnUseAndDiscarded)
{
    Win32::RenderTargetTexture target(300, 100);
    // The requested 300 x 100 goes up to powers of two, and the width and height reported are the
    // enlarged ones.
    EXPECT_EQ(target.GetWidth(), 512);
    EXPECT_EQ(target.GetHeight(), 128);
    EXPECT_EQ(target.GetFormat(), FormatRGBA8);
    EXPECT_FALSE(target.HasDeviceTexture());
    // Asking for the device texture is what creates it; until then the target has only its size
    // and format.
    Host::Gpu::Texture* deviceTexture = target.GetDeviceTexture();
    ASSERT_NE(deviceTexture, nullptr);
    EXPECT_TRUE(deviceTexture->IsRenderTarget());
    // Discarding drops the device texture but not the target, which makes a new one when next
    // asked. The pointer taken above must not be used after this call.
    renderer.DiscardResources();
    EXPECT_FALSE(target.HasDeviceTexture());
    EXPECT_NE(target.GetDeviceTexture(), nullptr);
}

} // namespace
} // namespace Qel::Testing
