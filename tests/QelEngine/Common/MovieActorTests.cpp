// Movie actors driven by "Action" keys on the timeline: play, pause, resume, stop and a change of
// file; unplayable files; the natural size; drawing and render lists; the class and its animator
// in scene files.

#include "LeafTestSupport.h"
#include "Support/TheoraClip.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Movie.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Platforms/Win32/Win32MovieTexture.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

#include <memory>
#include <string>

namespace MovieActorTests {

using namespace Qel;
using QelTest::AddChild;
using QelTest::YCbCr;

// Joins the log output into one string, so that a test can search for a whole message even when it
// arrives in several pieces.
struct LogLines : ApplicationListener {
    std::string text;
    void OnLogMessage(const char* piece) override { text += piece; }
};

// Gives each test a scene with one movie actor that fills it, two playable clips on disk and a
// captured log. No action is performed during set-up, so a test begins without a movie texture and
// starts playback itself, through keys or by calling PerformAction.
class MovieActorGlTest : public QelTest::LeafTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the clips are then written through the folder it
        // provides.
        LeafTest::SetUp();
        Application::Instance().SetListener(&log);
        QelTest::ClipOptions options;
        options.frames = 25;
        for (const char* name : {"movies/a.ogv", "movies/b.ogv"})
            folder.Write(name, QelTest::AsString(QelTest::EncodeFlatClip(options, [](int f) {
                             // Each frame is one flat grey that brightens with its number, from 40
                             // at frame 0 to 40 + 6 * 24 = 184 at frame 24, which still fits in a
                             // byte.
                             return YCbCr{uint8_t(40 + 6 * f), 128, 128};
                         })));
        scene.SetSize(Vector2(32.0f, 32.0f));
        movie = AddChild<Movie>(scene, "film");
        movie->SetSize(Vector2(32.0f, 32.0f));
        movie->SetFile("movies/a.ogv");
    }
    void TearDown() override
    {
        // The listener is a member of this fixture, so it is taken out before the fixture goes
        // away; otherwise the application would keep a dangling pointer.
        Application::Instance().SetListener(nullptr);
        LeafTest::TearDown();
    }

    // Puts one animator on the movie with a key for each pair of frame number and action. The keys
    // use step interpolation, as there is nothing between two actions to blend.
    void AddActionKeys(std::initializer_list<std::pair<int, Movie::Action>> keys)
    {
        auto* animator = new TypedAnimator<Movie::Action>;
        animator->SetPropertyPath("Action@Qel::Movie");
        for (auto [frame, action] : keys)
            animator->GetKeys().AddKey(frame, action, uint32_t(KeyInterpolation::Step));
        movie->GetAnimators().Add(animator);
    }

    LogLines log;
    Scene scene;
    // Points at the actor inside the scene's tree; no code here deletes it.
    Movie* movie = nullptr;
};

TEST_F(MovieActorGlTest, ActionKeysPlayPauseResumeAndStop)
{
    // The scene runs at 50 ms a frame, so the advances below reach 50, 200, 300, 400, 410 and 510
    // ms, and the keys fall due at 50, 200, 300 and 500 ms.
    AddActionKeys({{1, Movie::Action::Play}, {4, Movie::Action::Pause}, {6, Movie::Action::Play},
                   {10, Movie::Action::Stop}});
    scene.Play();
    EXPECT_EQ(movie->GetMovieTexture(), nullptr);
    scene.Advance(50); // frame 1
    Win32::MovieTexture* texture = movie->GetMovieTexture();
    ASSERT_NE(texture, nullptr) << log.text;
    EXPECT_EQ(movie->GetTexture(), texture);
    EXPECT_EQ(texture->GetFileName(), "movies/a.ogv");
    scene.Advance(150); // frame 4: paused from here
    EXPECT_TRUE(texture->IsPaused());
    // The clock is noted while paused, so that resuming can be told from starting again at 0.
    const int32_t held = texture->GetCurrentTime();
    scene.Advance(100); // frame 6: the same movie goes on where it was
    EXPECT_EQ(movie->GetMovieTexture(), texture);
    EXPECT_FALSE(texture->IsPaused());
    // At most the time step in which the key came counts again.
    EXPECT_GE(texture->GetCurrentTime(), held);
    EXPECT_LT(texture->GetCurrentTime(), held + 49);
    const int32_t resumed = texture->GetCurrentTime();
    scene.Advance(100);
    EXPECT_EQ(texture->GetCurrentTime(), resumed + 100);

    // What the movie shows is drawn over its rectangle.
    texture->WaitForDecoder();
    // Waiting for the decoder first keeps the picture from depending on how fast it runs; this
    // small step then lets the movie show a decoded frame.
    scene.Advance(10);
    const std::vector<uint32_t>& frame = DrawFrame(scene);
    // The index is column 16 of row 16, inside the movie's rectangle. Even the darkest clip frame,
    // luma 40, comes to about 28 in the usual video range, so a value above 20 means that a
    // picture was drawn.
    EXPECT_GT(frame[size_t(16 * Side + 16)] & 0xFF, 20u);

    scene.Advance(100); // frame 10
    EXPECT_EQ(movie->GetMovieTexture(), nullptr);
    // After the stop the same pixel is plain opaque black, so the last frame does not stay on
    // screen.
    EXPECT_EQ(DrawFrame(scene)[size_t(16 * Side + 16)], 0xFF000000u);
    EXPECT_EQ(log.text.find("Error"), std::string::npos) << log.text;
}

TEST_F(MovieActorGlTest, PlayResumesTheSameFileAndStartsAnotherAfresh)
{
    // No action has been set, so this also shows that a new movie's action is Play.
    movie->PerformAction();
    Win32::MovieTexture* first = movie->GetMovieTexture();
    ASSERT_NE(first, nullptr);
    movie->SetFlags(Movie::Looped);
    movie->PerformAction();
    // The same texture pointer means that a second Play, even after a change of flags, neither
    // reopens the file nor starts it again.
    EXPECT_EQ(movie->GetMovieTexture(), first);
    // A hidden movie's clock stands still.
    scene.Update(0);
    movie->SetVisible(false);
    scene.Update(40);
    EXPECT_EQ(first->GetCurrentTime(), 0);
    movie->SetVisible(true);
    scene.Update(40);
    // The updates take time steps, not absolute times: 0, then 40 hidden, then 40 visible leave
    // the clock at 40 and not at 80.
    EXPECT_EQ(first->GetCurrentTime(), 40);

    movie->SetFile("movies/b.ogv");
    movie->PerformAction();
    ASSERT_NE(movie->GetMovieTexture(), nullptr);
    EXPECT_EQ(movie->GetMovieTexture()->GetFileName(), "movies/b.ogv");
    // The first movie stood at 40, so a clock of 0 shows that the new file did not take over the
    // old one's time.
    EXPECT_EQ(movie->GetMovieTexture()->GetCurrentTime(), 0);

    // The file resolves against the tree's base path.
    scene.SetBasePath("movies");
    movie->SetFile("a.ogv");
    movie->PerformAction();
    ASSERT_NE(movie->GetMovieTexture(), nullptr);
    EXPECT_EQ(movie->GetMovieTexture()->GetFileName(), "movies/a.ogv");
}

TEST_F(MovieActorGlTest, AnUnplayableFileShowsNothingAndLaterKeysDoNothing)
{
    // The text starts with the mark of an Ogg page, so the file looks right at its first bytes and
    // fails only on what follows.
    folder.Write("movies/broken.ogv", "OggS and then nothing useful");
    movie->SetFile("movies/broken.ogv");
    movie->PerformAction();
    EXPECT_EQ(movie->GetMovieTexture(), nullptr);
    EXPECT_NE(log.text.find("Movie file \"movies/broken.ogv\" can't be played"), std::string::npos) << log.text;
    // With no movie open, Pause and Stop have nothing to act on, and 7 is outside the three named
    // actions; none of them may create a texture.
    for (Movie::Action action : {Movie::Action::Pause, Movie::Action::Stop, Movie::Action(7)}) {
        movie->SetAction(action);
        movie->PerformAction();
        EXPECT_EQ(movie->GetMovieTexture(), nullptr);
    }
    scene.Update(0);
    EXPECT_EQ(DrawFrame(scene)[size_t(16 * Side + 16)], 0xFF000000u);
}

TEST_F(MovieActorGlTest, AMovieWhoseAlphaMovieHasNoFrameIsRefusedWhenItsKeyComes)
{
    // The movie is fine; its companion has whole headers of the same size and no frame.
    QelTest::ClipOptions options;
    options.frames = 25;
    folder.Write("movies/a_alpha.ogv", QelTest::AsString(QelTest::WithoutFrames(QelTest::EncodeFlatClip(
                                           options, [](int) { return YCbCr{235, 128, 128}; }))));
    AddActionKeys({{1, Movie::Action::Play}});
    scene.Play();
    // Ten steps of 49 ms reach 490 ms, well past the key at 50 ms, which leaves several updates in
    // which a failed start could be tried again.
    for (int step = 0; step < 10; ++step)
        scene.Advance(49);
    EXPECT_EQ(movie->GetMovieTexture(), nullptr);
    // The whole log is compared, not searched, so a second attempt with its own message would fail
    // the test.
    EXPECT_EQ(log.text, "Error: Movie file \"movies/a.ogv\" can't be played: its alpha movie \"movies/a_alpha.ogv\" "
                        "has no frame for its first\n");
    EXPECT_EQ(DrawFrame(scene)[size_t(16 * Side + 16)], 0xFF000000u);
    // Nor does it give the natural size.
    EXPECT_EQ(movie->GetContentBounds(), Vector2(100.0f, 100.0f));
}

TEST_F(MovieActorGlTest, TheNaturalSizeIsThePictureSize)
{
    EXPECT_EQ(movie->GetContentBounds(), Vector2(32.0f, 32.0f));
    QelTest::ClipOptions options;
    options.width = 24;
    // Theora codes whole blocks of 16 by 16 pixels, so this picture is stored in a larger frame of
    // 32 by 16. The expected 24 by 10 is the visible part alone.
    options.height = 10;
    options.frames = 1;
    folder.Write("movies/wide.ogv", QelTest::AsString(QelTest::EncodeFlatClip(options, [](int) {
                     return YCbCr{100, 128, 128};
                 })));
    movie->SetFile("movies/wide.ogv");
    EXPECT_EQ(movie->GetContentBounds(), Vector2(24.0f, 10.0f));
    movie->SetFile("movies/missing.ogv");
    // A missing file and an empty name both fall back to 100 by 100, so a layout still gets a
    // usable size.
    EXPECT_EQ(movie->GetContentBounds(), Vector2(100.0f, 100.0f));
    movie->SetFile("");
    EXPECT_EQ(movie->GetContentBounds(), Vector2(100.0f, 100.0f));
}

// Layouts ask for the size often: the file's headers are read once, not at every question.
TEST_F(MovieActorGlTest, TheNaturalSizeIsReadOnceForEachFile)
{
    EXPECT_EQ(movie->GetContentBounds(), Vector2(32.0f, 32.0f));
    // The good clip is overwritten under the same name. Reading its headers again would give the
    // fallback of 100 by 100, so the unchanged 32 by 32 shows that the first answer was kept.
    folder.Write("movies/a.ogv", "OggS and then nothing useful");
    EXPECT_EQ(movie->GetContentBounds(), Vector2(32.0f, 32.0f));
    // Another file is read afresh.
    folder.Write("movies/broken.ogv", "OggS and then nothing useful");
    movie->SetFile("movies/broken.ogv");
    EXPECT_EQ(movie->GetContentBounds(), Vector2(100.0f, 100.0f));
    movie->SetFile("movies/b.ogv");
    EXPECT_EQ(movie->GetContentBounds(), Vector2(32.0f, 32.0f));
}

TEST_F(MovieActorGlTest, AMaskedMovieLeavesItsDrawingToTheEffect)
{
    movie->PerformAction();
    movie->GetMovieTexture()->WaitForDecoder();
    scene.Update(10);
    RenderList list;
    movie->SubmitToRenderList(RenderState(), &list);
    ASSERT_NE(list.GetFirstBatch(), nullptr);
    // The unmasked movie is the control case: it submits a batch with its own texture, so the
    // empty list below is due to the mask and not to a missing frame.
    EXPECT_EQ(list.GetFirstBatch()->texture, movie->GetMovieTexture());
    movie->SetMasked(true);
    // A fresh list is needed, since the first one already holds a batch.
    RenderList empty;
    movie->SubmitToRenderList(RenderState(), &empty);
    EXPECT_EQ(empty.GetFirstBatch(), nullptr);
    EXPECT_EQ(DrawFrame(*movie)[size_t(16 * Side + 16)], 0xFF000000u);
}

TEST(MovieClassTest, DescriptorAnimatorAndSceneFile)
{
    // The descriptor is compared as exact text, tabs included, so any change to a property's name,
    // order or value list shows up here.
    EXPECT_EQ(Movie::StaticClassInfo().GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::Movie'\tProperties ["
              "\t\t'Metadata::PathProperty' { Name 'File' Wildcard 'Video files (*.ogv)|*.ogv' }"
              "\t\t'Metadata::BitMaskProperty' { Name 'Flags' BitNames 'Looped' }"
              "\t\t'Metadata::EnumProperty' { Name 'Action' Group 1 Values 'Play,Pause,Stop' }\t]}");
    EXPECT_EQ(TypedAnimator<Movie::Action>::StaticClassInfo().GetName(), "Qel::TypedAnimator<Qel::Movie::Action>");
    // The text must match what the writer produces, down to tabs and line ends, because it is read
    // and written back unchanged. Frames, Attributes and Keys are parallel lists with one entry
    // per key: the keys 0, 1 and 2 are Play, Pause and Stop at frames 0, 10 and 20. Flags 1 is the
    // Looped bit.
    const std::string text = "\"Qel::Scene\" {\n"
                             "\tActors [\n"
                             "\t\t\"Qel::Movie\" {\n"
                             "\t\t\tName \"Film\"\n"
                             "\t\t\tFile \"Intro.ogv\"\n"
                             "\t\t\tFlags 1\n"
                             "\t\t\tAnimators [\n"
                             "\t\t\t\t\"Qel::TypedAnimator<Qel::Movie::Action>\" {\n"
                             "\t\t\t\t\tProperty \"Action@Qel::Movie\"\n"
                             "\t\t\t\t\tFrames [ 0 10 20 ]\n"
                             "\t\t\t\t\tAttributes [ 1 1 1 ]\n"
                             "\t\t\t\t\tKeys [ 0 1 2 ]\n"
                             "\t\t\t\t}\n"
                             "\t\t\t]\n"
                             "\t\t}\n"
                             "\t]\n"
                             "}\n";
    std::unique_ptr<Object> scene = QelTest::ReadText(text);
    EXPECT_EQ(QelTest::WriteText(*scene), text);
}

} // namespace MovieActorTests
