// Movie textures playing Theora clips that the tests encode: frame timing against the movie
// clock, frames skipped when the game runs behind, loops, pause and stop, the picture region,
// the alpha companion, unplayable files, and decoding ahead on the decoding thread.

#include "QelEngine/Common/LeafTestSupport.h"
#include "Support/AudioFiles.h"
#include "Support/TheoraClip.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Platforms/Win32/Win32MovieTexture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace MovieTextureTests {

using namespace Qel;
using Decoding = Win32::MovieTexture::Decoding;
using QelTest::ClipOptions;
using QelTest::WithoutFrames;
using QelTest::YCbCr;

// Collects the log pieces in one string. Tests compare it with the empty string to show that
// nothing was reported, or with the exact message expected.
struct LogLines : ApplicationListener {
    std::string text;
    void OnLogMessage(const char* piece) override { text += piece; }
};

class MovieTextureGlTest : public QelTest::LeafTest {
protected:
    void SetUp() override
    {
        LeafTest::SetUp();
        Application::Instance().SetListener(&log);
    }
    void TearDown() override
    {
        // The log is a member of the fixture, while the application object outlives it, so the
        // pointer has to be taken back before the fixture goes.
        Application::Instance().SetListener(nullptr);
        LeafTest::TearDown();
    }

    // Frame f a flat grey of luma 40 + 16 f.
    void WriteGreyClip(const std::string& name, int frames, ClipOptions options = {})
    {
        // The frames argument replaces the count in the options. Luma must fit into a byte, so the
        // last frame that can be told apart is 13, with 40 + 208 = 248.
        options.frames = frames;
        folder.Write(name, QelTest::AsString(QelTest::EncodeFlatClip(
                               options, [](int f) { return YCbCr{uint8_t(40 + 16 * f), 128, 128}; })));
    }

    // Draws the movie over the frame and returns the number of the grey frame it shows, -1 for
    // none.
    int Shown(Texture& movie)
    {
        // The frame is cleared to black first, and even the darkest grey frame is brighter than
        // that, so a blue byte of 0 means that the movie drew nothing.
        const uint32_t pixel = DrawTexture(movie)[size_t(16 * Side + 16)];
        const int grey = int(pixel & 0xFF);
        if (grey == 0)
            return -1;
        // Turns the conversion to RGB round. Frame 9 has luma 184 and is drawn as 168 x 1.164 =
        // 195; back again that is 143.5 / 16 = 8.97, which rounds to 9. Rounding absorbs what the
        // conversion truncated.
        return int(std::lround((grey / 1.164 + 16.0 - 40.0) / 16.0));
    }

    // Draws the movie over the whole target, blended by its alpha so that the background shows
    // through where it is transparent. The result is a reference into the host's frames, so read
    // it before drawing again.
    const std::vector<uint32_t>& DrawTexture(Texture& movie, uint32_t background = 0xFF000000u)
    {
        renderer.BeginRenderFrame();
        renderer.ClearScreen(background);
        renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Side), float(Side)));
        renderer.EnableAlphaBlending(true);
        renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
        renderer.DrawTexturedRect2d(&movie, Vector2(0, 0), Vector2(float(Side), float(Side)), Vector2(0, 0),
                                    Vector2(1, 1), 0.0f, Vector2(1, 1), Color(0xFFFFFFFFu), 0);
        renderer.EndRenderFrame();
        // The tests' movies are destroyed before the fixture's renderer, which must not keep one
        // as its current texture.
        renderer.SetCurrentTexture(nullptr, 0);
        return host.frames.back();
    }

    // A clip of that many frames of one colour.
    static std::vector<uint8_t> ClipOf(int frames, YCbCr colour)
    {
        ClipOptions options;
        options.frames = frames;
        return QelTest::EncodeFlatClip(options, [colour](int) { return colour; });
    }

    std::unique_ptr<Win32::MovieTexture> Open(const std::string& name, bool looped = false,
                                              Decoding decoding = Decoding::OnCaller)
    {
        // With OnCaller, the default, the tests need no WaitForDecoder before an Update; those
        // that use Ahead call it to get repeatable results.
        return std::make_unique<Win32::MovieTexture>(name, looped, decoding);
    }

    LogLines log;
};

TEST_F(MovieTextureGlTest, FramesFollowTheMovieClock)
{
    WriteGreyClip("movies/grey.ogv", 10);
    auto movie = Open("movies/grey.ogv");
    ASSERT_TRUE(movie->IsValid()) << log.text;
    EXPECT_EQ(movie->GetWidth(), 32);
    EXPECT_EQ(movie->GetHeight(), 32);
    EXPECT_EQ(movie->GetFileName(), "movies/grey.ogv");
    // Opening alone shows nothing; the first frame appears with the first Update, even one of 0
    // ms.
    EXPECT_EQ(Shown(*movie), -1);

    // At 25 frames a second each frame is shown until its 40 ms are over.
    struct Step {
        int ms;
        int frame;
        int uploads;
    };
    // The clock reads 0, 30, 40, 79, 80, 280 and 281. A frame is replaced once the clock reaches
    // its end, and catching up stops at the first frame that does not end before the clock. At 280
    // that is frame 6, which ends at exactly 280; one millisecond later frame 7 follows. The jump
    // from frame 2 to 6 costs a single upload.
    const Step steps[] = {{0, 0, 1}, {30, 0, 1}, {10, 1, 2}, {39, 1, 2}, {1, 2, 3}, {200, 6, 4}, {1, 7, 5}};
    for (const Step& step : steps) {
        movie->Update(step.ms);
        EXPECT_EQ(Shown(*movie), step.frame) << "after " << movie->GetCurrentTime() << " ms";
        EXPECT_EQ(movie->GetFramesUploaded(), step.uploads);
        EXPECT_FALSE(movie->IsFinished());
    }
    // The end of frame 7, the one now shown: 8 x 40 ms.
    EXPECT_EQ(movie->GetNextFrameTime(), 320);

    // Past the last frame it finishes and keeps that frame.
    movie->Update(1000);
    EXPECT_TRUE(movie->IsFinished());
    EXPECT_EQ(Shown(*movie), 9);
    // A finished movie must not upload its last frame again, however often it is updated.
    const int uploads = movie->GetFramesUploaded();
    movie->Update(1000);
    EXPECT_EQ(movie->GetFramesUploaded(), uploads);
    EXPECT_EQ(log.text, "");
}

TEST_F(MovieTextureGlTest, ASecondOfGameTimeDecodesTheFramesAndUploadsTheLast)
{
    // Frame f of luma 20 + 8 f.
    ClipOptions options;
    // Thirty frames need smaller steps of luma than the grey clip has: 20 + 8 x 29 = 252 still
    // fits into a byte.
    options.frames = 30;
    folder.Write("movies/long.ogv", QelTest::AsString(QelTest::EncodeFlatClip(
                                        options, [](int f) { return YCbCr{uint8_t(20 + 8 * f), 128, 128}; })));
    auto movie = Open("movies/long.ogv");
    ASSERT_TRUE(movie->IsValid());
    movie->Update(0);
    movie->Update(1000);
    // Frame 24 is the first whose time (1000 ms) is not earlier than the clock; the 24 before it
    // were decoded but not uploaded.
    EXPECT_EQ(movie->GetNextFrameTime(), 1000);
    // One upload for the first frame at time 0 and one for the frame at which catching up stopped.
    EXPECT_EQ(movie->GetFramesUploaded(), 2);
    const int grey = int(DrawTexture(*movie)[size_t(16 * Side + 16)] & 0xFF);
    EXPECT_EQ(std::lround((grey / 1.164 + 16.0 - 20.0) / 8.0), 24);
}

TEST_F(MovieTextureGlTest, ALoopedMovieStartsItsClockAgain)
{
    WriteGreyClip("movies/loop.ogv", 5);
    auto movie = Open("movies/loop.ogv", true);
    movie->Update(0);
    // Five frames last 200 ms. At 190 the last one is showing, and the 20 ms that follow cross the
    // end.
    movie->Update(190);
    EXPECT_EQ(Shown(*movie), 4);
    // Past the end the movie starts again from its first frame, at time 0.
    movie->Update(20);
    EXPECT_FALSE(movie->IsFinished());
    EXPECT_EQ(Shown(*movie), 0);
    // The clock had reached 210, but the 10 ms past the end are dropped and not carried into the
    // new pass. The update of 1000 ms below ends at 0 in the same way.
    EXPECT_EQ(movie->GetCurrentTime(), 0);
    EXPECT_EQ(movie->GetNextFrameTime(), 40);
    movie->Update(50);
    EXPECT_EQ(Shown(*movie), 1);
    // Several passes in one update.
    movie->Update(1000);
    EXPECT_FALSE(movie->IsFinished());
    EXPECT_EQ(movie->GetCurrentTime(), 0);
}

TEST_F(MovieTextureGlTest, PauseHoldsTheClockAndStopFinishesForGood)
{
    WriteGreyClip("movies/grey.ogv", 10);
    auto movie = Open("movies/grey.ogv");
    movie->Update(0);
    movie->Pause();
    EXPECT_TRUE(movie->IsPaused());
    movie->Update(500);
    EXPECT_EQ(movie->GetCurrentTime(), 0);
    EXPECT_EQ(Shown(*movie), 0);
    movie->Resume();
    // Had the 500 ms of the pause counted, the clock would now be at 550, past the end at 400. It
    // is at 50, within frame 1.
    movie->Update(50);
    EXPECT_EQ(Shown(*movie), 1);
    movie->Stop();
    EXPECT_TRUE(movie->IsFinished());
    // Resume undoes a pause but not a stop: the movie stays finished and keeps the frame it last
    // showed.
    movie->Resume();
    movie->Update(100);
    EXPECT_TRUE(movie->IsFinished());
    EXPECT_EQ(Shown(*movie), 1);
}

TEST_F(MovieTextureGlTest, TheTextureIsThePictureNotTheCodedFrame)
{
    // A 20 x 12 picture at (6, 4) of a 32 x 16 coded frame: dark left of x = 10, bright right.
    ClipOptions options;
    options.width = 20;
    options.height = 12;
    options.pictureX = 6;
    options.pictureY = 4;
    options.frames = 1;
    folder.Write("movies/region.ogv", QelTest::AsString(QelTest::EncodeTheoraClip(options, [](int, int x, int) {
                     return YCbCr{uint8_t(x < 10 ? 30 : 220), 128, 128};
                 })));
    auto movie = Open("movies/region.ogv");
    ASSERT_TRUE(movie->IsValid()) << log.text;
    EXPECT_EQ(movie->GetWidth(), 20);
    EXPECT_EQ(movie->GetHeight(), 12);
    // Coded frames are multiples of 16 in size: 6 + 20 = 26 columns need 32, and 4 + 12 = 16 rows
    // fit exactly. The texture is allocated at that size, while GetWidth and GetHeight report the
    // picture.
    EXPECT_EQ(movie->GetAllocatedWidth(), 32);
    EXPECT_EQ(movie->GetAllocatedHeight(), 16);
    movie->Update(0);
    // Drawn over 32 pixels, the picture's x = 10 lands at pixel 16.
    const std::vector<uint32_t>& frame = DrawTexture(*movie);
    // Pixel 12 lies at 7.5 in the picture and is dark, about (30 - 16) x 1.164 = 16; pixel 20 lies
    // at 12.5 and is bright, about 237. Rows 2 and 30 check that the picture reaches close to the
    // top and the bottom.
    EXPECT_LT(frame[size_t(8 * Side + 12)] & 0xFF, 40u);
    EXPECT_GT(frame[size_t(8 * Side + 20)] & 0xFF, 200u);
    EXPECT_LT(frame[size_t(2 * Side + 12)] & 0xFF, 40u);
    EXPECT_LT(frame[size_t(30 * Side + 12)] & 0xFF, 40u);
}

TEST_F(MovieTextureGlTest, TheAlphaCompanionGivesTheAlphaChannel)
{
    EXPECT_EQ(Win32::MovieTexture::GetAlphaFileName("Movies/Intro.ogv"), "Movies/Intro_alpha.ogv");
    // The suffix goes before the extension of the file; a dot in the folder's name is not mistaken
    // for one.
    EXPECT_EQ(Win32::MovieTexture::GetAlphaFileName("a.b/c.ogv"), "a.b/c_alpha.ogv");
    ClipOptions options;
    options.frames = 2;
    folder.Write("movies/fish.ogv", QelTest::AsString(QelTest::EncodeFlatClip(
                                        options, [](int) { return YCbCr{126, 128, 128}; })));
    // Left half without alpha (luma 16), right half opaque (235).
    folder.Write("movies/fish_alpha.ogv", QelTest::AsString(QelTest::EncodeTheoraClip(options, [](int, int x, int) {
                     return YCbCr{uint8_t(x < 16 ? 16 : 235), 128, 128};
                 })));
    auto movie = Open("movies/fish.ogv");
    ASSERT_TRUE(movie->IsValid()) << log.text;
    movie->Update(0);
    // Luma 126 is grey 128. At alpha 235 it contributes 128 x 235 / 255 = 118 (0x76) to each
    // channel, and the blue background adds 255 x 20 / 255 = 20, which makes blue 138 (0x8A). The
    // target's own alpha is blended too, so the check below sets it to opaque before comparing.
    const std::vector<uint32_t>& frame = DrawTexture(*movie, 0xFF0000FFu);
    EXPECT_TRUE(Testing::Near(frame[size_t(16 * Side + 6)], 0xFF0000FFu));
    // Alpha 235 of 255 over blue.
    EXPECT_TRUE(Testing::Near(frame[size_t(16 * Side + 26)] | 0xFF000000u, 0xFF76768Au, 4));

    // A companion of another size makes the movie unplayable.
    options.width = 16;
    folder.Write("movies/odd_alpha.ogv", QelTest::AsString(QelTest::EncodeFlatClip(
                                             options, [](int) { return YCbCr{235, 128, 128}; })));
    // The colour movie is 32 wide again, so that only its companion differs.
    options.width = 32;
    folder.Write("movies/odd.ogv", QelTest::AsString(QelTest::EncodeFlatClip(
                                       options, [](int) { return YCbCr{126, 128, 128}; })));
    EXPECT_FALSE(Open("movies/odd.ogv")->IsValid());
    EXPECT_NE(log.text.find("Movie file \"movies/odd.ogv\" can't be played: its alpha movie \"movies/odd_alpha.ogv\" "
                            "has another picture size"),
              std::string::npos)
        << log.text;
}

TEST_F(MovieTextureGlTest, UnplayableFilesAreInvalidAndNamed)
{
    WriteGreyClip("movies/grey.ogv", 3);
    // The same kind of clip as grey.ogv, refused for the case of its extension alone. Likewise
    // "movies/grey" in the list is not completed to the file that does exist.
    WriteGreyClip("movies/upper.OGV", 3);
    const std::string clip = folder.Read("movies/grey.ogv");
    folder.Write("movies/garbage.ogv", std::string(3000, '\x5A'));
    folder.Write("movies/cut.ogv", clip.substr(0, 200));
    folder.Write("movies/sound.ogv", QelTest::AsString(TestAudio::OggSineBytes(22050, 1, 440.0, 0.2)));
    folder.Write("movies/empty.ogv", "");
    const char* files[] = {"movies/upper.OGV", "movies/missing.ogv", "movies/garbage.ogv",
                           "movies/cut.ogv",   "movies/sound.ogv",   "movies/empty.ogv",
                           "movies/grey"};
    for (const char* file : files) {
        log.text.clear();
        auto movie = Open(file, true, Decoding::Ahead);
        EXPECT_FALSE(movie->IsValid()) << file;
        EXPECT_NE(log.text.find(std::string("Movie file \"") + file + "\""), std::string::npos) << log.text;
        movie->Update(100);
        // An invalid movie never counts as finished, so code that waits for the end has to ask
        // IsValid first.
        EXPECT_FALSE(movie->IsFinished()) << file;
        EXPECT_EQ(movie->GetFramesUploaded(), 0) << file;
    }
}

TEST_F(MovieTextureGlTest, DamagedMoviesPlayWhatTheyCanAndEnd)
{
    ClipOptions options;
    options.frames = 12;
    const std::vector<uint8_t> good = QelTest::EncodeFlatClip(options, [](int f) { return YCbCr{uint8_t(40 + 16 * f), 128, 128}; });
    // Cut after a few frames: those play, then the movie finishes.
    folder.Write("movies/cut.ogv", std::string(good.begin(), good.end() - 160));
    auto cut = Open("movies/cut.ogv");
    ASSERT_TRUE(cut->IsValid());
    cut->Update(0);
    cut->Update(2000);
    EXPECT_TRUE(cut->IsFinished());
    // How many frames survive the cut depends on how large the encoder made them, so the test only
    // asks for some but not all.
    EXPECT_GT(Shown(*cut), 2);
    EXPECT_LT(Shown(*cut), 11);

    // Frames the decoder refuses are passed over and reported once.
    std::vector<QelTest::ClipPacket> packets = QelTest::SplitClip(good);
    for (size_t i = 4; i < packets.size(); i += 2)
        packets[i].bytes = {0x00, 0x70};
    folder.Write("movies/damaged.ogv", QelTest::AsString(QelTest::JoinClip(packets)));
    auto damaged = Open("movies/damaged.ogv", true);
    ASSERT_TRUE(damaged->IsValid());
    for (int i = 0; i < 30; ++i)
        damaged->Update(49);
    // Thirty updates of 49 ms make 1470 ms, about three passes of the twelve frames. The damage is
    // met again in each pass, yet the log below holds a single line.
    EXPECT_FALSE(damaged->IsFinished());
    EXPECT_EQ(log.text, "Error: Movie file \"movies/damaged.ogv\" is damaged: damaged video data\n");
}

TEST_F(MovieTextureGlTest, AMovieWithoutAFrameToShowIsRefused)
{
    // Headers, then only frames the decoder refuses: there is nothing to show, and a looped movie
    // would go round for ever finding nothing.
    folder.Write("movies/nothing.ogv", QelTest::AsString(WithoutFrames(ClipOf(6, {100, 128, 128}))));
    // The refusal has to come when the movie is opened, whichever thread decodes, so both ways
    // must give the same message before any Update.
    for (Decoding decoding : {Decoding::OnCaller, Decoding::Ahead}) {
        log.text.clear();
        auto movie = Open("movies/nothing.ogv", true, decoding);
        EXPECT_FALSE(movie->IsValid());
        EXPECT_EQ(log.text, "Error: Movie file \"movies/nothing.ogv\" can't be played: it has no frame to show: "
                            "damaged video data\n");
        movie->Update(0);
        EXPECT_EQ(movie->GetFramesUploaded(), 0);
    }
}

TEST_F(MovieTextureGlTest, PlanesThatDoNotMatchTheMovieAreRefusedNamedOrPlayedWithinTheirOwnPicture)
{
    // The movie flat grey (126) over a blue background; a companion that is kept makes the left
    // half transparent and the right half opaque.
    const auto halves = [](ClipOptions options) {
        return QelTest::EncodeTheoraClip(options, [](int, int x, int) { return YCbCr{uint8_t(x < 16 ? 16 : 235), 128, 128}; });
    };
    // The picture keeps its size but starts at (8, 8), which takes a larger coded frame than the
    // companion's. Colour and alpha samples therefore lie at different places in their planes, and
    // each has to be found with the offset of its own movie.
    ClipOptions framed;
    framed.pictureX = 8;
    framed.pictureY = 8;
    framed.frames = 6;
    // Half as wide as the movie, so that the picture sizes themselves disagree.
    ClipOptions narrow;
    narrow.width = 16;
    struct Case {
        const char* what;
        std::vector<uint8_t> colour;
        std::vector<uint8_t> alpha;
        // Empty: the movie plays, with the companion's alpha.
        const char* refusal;
    };
    // The position in this list becomes part of the file name, and two of the messages contain it:
    // adding or moving a case means changing those numbers as well.
    const Case cases[] = {
        {"a companion without planes (every frame refused)", ClipOf(6, {126, 128, 128}),
         WithoutFrames(ClipOf(6, {235, 128, 128})), "its alpha movie \"movies/case0_alpha.ogv\" has no frame for its first"},
        {"a companion whose planes are smaller than the movie's (the same picture, a smaller coded frame)",
         QelTest::EncodeFlatClip(framed, [](int) { return YCbCr{126, 128, 128}; }), halves({}), ""},
        {"a companion of another picture size", ClipOf(6, {126, 128, 128}), halves(narrow),
         "its alpha movie \"movies/case2_alpha.ogv\" has another picture size"},
        {"a companion with fewer frames than the movie keeps its last", ClipOf(6, {126, 128, 128}),
         halves([] { ClipOptions o; o.frames = 2; return o; }()), ""},
        {"a movie without planes (every frame refused) beside a good companion",
         WithoutFrames(ClipOf(6, {126, 128, 128})), halves({}), "it has no frame to show: damaged video data"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string name = "movies/case" + std::to_string(i);
        folder.Write(name + ".ogv", QelTest::AsString(c.colour));
        folder.Write(name + "_alpha.ogv", QelTest::AsString(c.alpha));
        for (Decoding decoding : {Decoding::OnCaller, Decoding::Ahead}) {
            log.text.clear();
            auto movie = Open(name + ".ogv", true, decoding);
            // Looks at the first character: an empty text marks a case that must play.
            if (*c.refusal) {
                EXPECT_FALSE(movie->IsValid()) << c.what;
                EXPECT_EQ(log.text, "Error: Movie file \"" + name + ".ogv\" can't be played: " + c.refusal + "\n")
                    << c.what;
                // Nothing of it is ever read.
                movie->WaitForDecoder();
                movie->Update(0);
                movie->Update(40);
                EXPECT_EQ(movie->GetFramesUploaded(), 0) << c.what;
                continue;
            }
            ASSERT_TRUE(movie->IsValid()) << c.what << ": " << log.text;
            // Round two passes of the looped movie, every frame shown.
            for (int step = 0; step < 14; ++step) {
                // The decoding thread must have its frames ready, or the update could find none
                // and leave the old one showing. The call is made for OnCaller as well, so both
                // ways run through the same steps.
                movie->WaitForDecoder();
                // The first step shows frame 0 without moving the clock, and each later one moves
                // it by exactly one frame. The six frames take six steps, so 14 steps cover two
                // passes and the start of a third, crossing the restart twice.
                movie->Update(step == 0 ? 0 : 40);
                const std::vector<uint32_t>& frame = DrawTexture(*movie, 0xFF0000FFu);
                EXPECT_TRUE(Testing::Near(frame[size_t(16 * Side + 6)], 0xFF0000FFu))
                    << c.what << " at step " << step;
                EXPECT_TRUE(Testing::Near(frame[size_t(16 * Side + 26)] | 0xFF000000u, 0xFF76768Au, 4))
                    << c.what << " at step " << step;
            }
            EXPECT_FALSE(movie->IsFinished()) << c.what;
            // More than ten uploads cannot come from the first pass of six frames alone, so the
            // movie went on being shown after it started again.
            EXPECT_GT(movie->GetFramesUploaded(), 10) << c.what;
            EXPECT_EQ(log.text, "") << c.what;
        }
    }
}

TEST_F(MovieTextureGlTest, DecodingAheadShowsTheSameFramesWithoutWaiting)
{
    WriteGreyClip("movies/grey.ogv", 10);
    auto ahead = Open("movies/grey.ogv", false, Decoding::Ahead);
    auto caller = Open("movies/grey.ogv", false, Decoding::OnCaller);
    ASSERT_TRUE(ahead->IsValid());
    for (int ms : {0, 30, 10, 45, 60, 100, 500}) {
        // Once the decoding thread has caught up, both movies must agree after every update. The
        // clock runs through 0, 30, 40, 85, 145, 245 and 745, the last of them past the end at
        // 400.
        ahead->WaitForDecoder();
        ahead->Update(ms);
        caller->Update(ms);
        EXPECT_EQ(Shown(*ahead), Shown(*caller)) << ahead->GetCurrentTime();
        EXPECT_EQ(ahead->GetNextFrameTime(), caller->GetNextFrameTime());
        EXPECT_EQ(ahead->IsFinished(), caller->IsFinished());
    }
    EXPECT_TRUE(ahead->IsFinished());
    EXPECT_EQ(Shown(*ahead), 9);

    // Looped, with updates that never wait: the movie shows what is ready and catches up.
    auto looped = Open("movies/grey.ogv", true, Decoding::Ahead);
    looped->Update(0);
    // Nothing waits for the decoder here, so the clock may run ahead of the frames that are ready;
    // the movie then still owes frames.
    looped->Update(1000);
    // Updates of 0 ms let the movie take decoded frames without moving its clock further. The
    // limit of 200 rounds makes a movie that never catches up fail the check below and not hang
    // the test.
    for (int i = 0; i < 200 && looped->GetNextFrameTime() < looped->GetCurrentTime(); ++i) {
        looped->WaitForDecoder();
        looped->Update(0);
    }
    EXPECT_GE(looped->GetNextFrameTime(), looped->GetCurrentTime());
    EXPECT_FALSE(looped->IsFinished());
}

} // namespace MovieTextureTests
