// Feeds arbitrary bytes to the reader as a scene file of the engine's own classes (scenes,
// controls, graphics, bones, particles, markers, animators), then does with whatever was read
// what the game does with a scene: plays the timeline of every actor and advances the tree over
// many frames (markers, animators, key callbacks, deferred deletion), draws it (on a device that
// records the drawing), runs the per-frame walks
// (render states, hit tests, cursor queries), clones the tree and plays the clone, and writes
// both trees back: what is written must read back, and once in its text form write the same
// text again. A scene read is also the application's skin while its tree plays: its visuals are
// the skins of the buttons, sliders and edits in it, which take the focus in turn and get
// pointer, step and typing events. A syntax or content error is the expected outcome for bad
// input (the fatal path throws here instead of ending the process); a crash, a hang, a leak,
// undefined behaviour, a damaged engine heap or a written scene that does not read back is a
// failure. What one input may cost is bounded as in every target (support/FuzzProgram.cpp): an
// emitter keeps at most 2,000 live particles and all the emitters of an input 4,000 between them,
// and a first update simulates at most a second.

#include "FuzzFatal.h"

#include "../QelEngine/PyraSources/RecordingDevice.h"
#include "../QelEngine/PyraSources/SizedRenderWindow.h"
#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Audio.h"
#include "QelEngine/Common/Bone.h"
#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/DistortionMesh.h"
#include "QelEngine/Common/Edit.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/FolderBegin.h"
#include "QelEngine/Common/Gear.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/NineGrid.h"
#include "QelEngine/Common/PointObject.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Lexer.h"
#include "QelEngine/Common/MaskedEffect.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/Movie.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/ParticleTemplate.h"
#include "QelEngine/Common/ParticlesMagnet.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Slider.h"
#include "QelEngine/Common/Spline.h"
#include "QelEngine/Common/Sticker.h"
#include "QelEngine/Common/Stream.h"
#include "QelEngine/Common/TextPresenter.h"
#include "QelEngine/Common/Visual.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Fuzz {

// A stream over a string. The fuzzer keeps its input and the written text out of the engine's
// heaps: the heaps' test for a block freed twice compares a word of the block with a process key,
// and the fuzzer's comparison feedback would soon plant that key in the data and trip the test.
class TextStream : public Qel::Stream {
public:
    TextStream() = default;
    explicit TextStream(std::string text) : m_text(std::move(text)) {}

    const std::string& Text() const { return m_text; }

    int32_t GetSize() override { return static_cast<int32_t>(m_text.size()); }
    void SetSize(int32_t size) override
    {
        m_text.resize(static_cast<size_t>(std::max(size, 0)));
        m_position = std::min(m_position, GetSize());
    }
    int32_t GetPosition() override { return m_position; }
    int32_t Seek(int32_t offset, int32_t origin) override
    {
        int64_t target = offset;
        if (origin == FromCurrent)
            target += m_position;
        else if (origin == FromEnd)
            target += GetSize();
        m_position = static_cast<int32_t>(std::clamp<int64_t>(target, 0, GetSize()));
        return m_position;
    }
    int32_t Read(void* buffer, int32_t length, bool advance) override
    {
        const int32_t count = std::clamp(length, 0, GetSize() - m_position);
        if (count > 0)
            std::memcpy(buffer, m_text.data() + m_position, static_cast<size_t>(count));
        if (advance)
            m_position += count;
        return count;
    }
    void Write(const void* buffer, int32_t length) override
    {
        if (length <= 0)
            return;
        const size_t end = static_cast<size_t>(m_position) + static_cast<size_t>(length);
        if (end > m_text.size())
            m_text.resize(end);
        std::memcpy(m_text.data() + m_position, buffer, static_cast<size_t>(length));
        m_position = static_cast<int32_t>(end);
    }

private:
    std::string m_text;
    int32_t m_position = 0;
};

// Every actor of the tree, parents before their children.
std::vector<Qel::Actor*> ActorsOf(Qel::Actor& root)
{
    std::vector<Qel::Actor*> actors{&root};
    for (size_t i = 0; i < actors.size(); ++i) {
        const Qel::ActorCollection& children = actors[i]->GetChildren();
        for (uint32_t c = 0; c < children.GetCount(); ++c)
            if (Qel::Actor* child = children.Get(c))
                actors.push_back(child);
    }
    return actors;
}

// One frame of the application: advance, then delete what was queued meanwhile.
void Frame(Qel::Actor& root, int32_t delta)
{
    root.Advance(delta);
    Qel::Actor::DeleteQueuedActors();
}

void Play(Qel::Actor& root)
{
    for (Qel::Actor* actor : ActorsOf(root))
        actor->Play();
    Qel::Actor::DeleteQueuedActors();
    for (int32_t delta : {0, 16, 49, 50, 99, 1000, 3000})
        Frame(root, delta);
    // Every marker of the root, as trigger keys and game code start them.
    const Qel::MarkerCollection& markers = root.GetMarkers();
    for (uint32_t i = 0; i < markers.GetCount() && i < 64; ++i) {
        if (const Qel::Marker* marker = markers.Get(i))
            root.PlayMarker(std::string(marker->name));
        Frame(root, 120);
    }
}

void Walk(Qel::Actor& root)
{
    const Qel::RenderState identity;
    for (int pointer = 0; pointer < 4; ++pointer)
        root.GetCursorAt(identity, pointer, {float(pointer) * 10.0f, 5.0f});
    root.HitTest({1.0f, 1.0f});
    root.GetWorldRenderState();
    for (Qel::Actor* actor : ActorsOf(root)) {
        actor->HitTest({2.0f, 3.0f});
        actor->GetWorldTransform();
    }
}

std::string WriteText(const Qel::Object& object)
{
    TextStream stream;
    {
        Qel::OTextArchive out(stream, 0);
        object.Write(out);
    }
    return stream.Text();
}

std::unique_ptr<Qel::Object> ReadText(std::string text, const char* name)
{
    TextStream stream(std::move(text));
    Qel::ITextArchive in(stream, name);
    return std::unique_ptr<Qel::Object>(Qel::ReadObject(in));
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Shows where two written texts part, with a few lines around.
[[noreturn]] void Fail(const char* what, const std::string& first, const std::string& second)
{
    const std::vector<std::string> a = Lines(first), b = Lines(second);
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const size_t from = at > 6 ? at - 6 : 0;
    std::fprintf(stderr, "%s, from line %zu:\n", what, at + 1);
    for (const auto* text : {&a, &b}) {
        std::fprintf(stderr, text == &a ? "--- first:\n" : "--- second:\n");
        for (size_t i = from; i < text->size() && i < at + 6; ++i)
            std::fprintf(stderr, "%s%s\n", i == at ? "> " : "  ", (*text)[i].c_str());
    }
    std::abort();
}

std::unique_ptr<Qel::Object> ReadBack(const std::string& written)
{
    try {
        return ReadText(written, "written.scene");
    } catch (const FatalError&) {
        Fail("a written scene does not read back", written, {});
    }
}

// What the scene writes must read back. Written values are rounded to the text form (floats to
// five decimals, so a value may round to its default and be left out): once written and read,
// writing and reading again must give the same text.
void WriteBack(const Qel::Object& object)
{
    const std::string rounded = WriteText(*ReadBack(WriteText(object)));
    const std::string again = WriteText(*ReadBack(rounded));
    if (again != rounded)
        Fail("a written scene reads back differently", rounded, again);
}

// The events a focused or listening control reads without a pointer: "OK", the steps, the
// keyboard's backspace and typed characters (control codes, a surrogate pair, a lone half).
std::vector<Qel::InputEvent> ControlEvents()
{
    std::vector<Qel::InputEvent> events;
    for (const char* action : {"OK", "INCREASE", "DECREASE", "BUTTON_A"})
        events.emplace_back(Qel::ButtonPressed, "VIRTUAL", 0, action);
    events.emplace_back(Qel::ButtonRepeated, "KEYBOARD", 0, "BACKSPACE");
    for (uint16_t code : {0x41, 0x14, 0x1B, 0xE9, 0x20AC, 0xD83D, 0xDC1F, 0xDC1F, 0xD800, 0x42}) {
        Qel::InputEvent typed(Qel::Character, "KEYBOARD", 0, "");
        typed.SetCharacter(code);
        events.push_back(typed);
    }
    return events;
}

// The controls of the tree take the focus one after the other and get the events, between frames.
void Operate(Qel::Actor& root, Qel::FocusNavigator& navigator)
{
    navigator.SetRoot(&root);
    static const std::vector<Qel::InputEvent> events = ControlEvents();
    std::vector<Qel::Actor*> actors = ActorsOf(root);
    for (size_t i = 0; i < actors.size() && i < 64; ++i) {
        auto* control = Qel::DynamicCast<Qel::SkinnedControl>(actors[i]);
        if (!control)
            continue;
        navigator.SetFocus(control);
        for (const Qel::InputEvent& event : events) {
            control->OnFocusedInput(event);
            control->OnInput(event);
        }
        navigator.SetInputSuspension(0);
        navigator.Update(10);
        Frame(root, 30);
        // A frame may have deleted actors: walk the tree as it is now.
        actors = ActorsOf(root);
    }
    navigator.SetFocus(nullptr);
    navigator.SetRoot(nullptr);
}

// The scene is also the skin while it plays; the application's navigator routes nothing here
// but holds the focus and the buttons' input suspension.
class SkinScope {
public:
    explicit SkinScope(const Qel::Actor& scene) : m_application(Qel::Application::Instance())
    {
        if (const auto* skin = Qel::DynamicCast<Qel::Scene>(&scene))
            m_application.skinScene.reset(static_cast<Qel::Scene*>(skin->Clone()));
        m_application.focusNavigator = std::make_unique<Qel::FocusNavigator>();
    }
    ~SkinScope()
    {
        m_application.focusNavigator.reset();
        m_application.skinScene.reset();
    }
    SkinScope(const SkinScope&) = delete;
    SkinScope& operator=(const SkinScope&) = delete;

    Qel::FocusNavigator& Navigator() { return *m_application.focusNavigator; }

private:
    Qel::Application& m_application;
};

// The engine's renderer on a device that records what it is asked to draw instead of drawing, and
// the system font for the texts.
class Renderer final : public Qel::DX8Renderer {
public:
    Renderer() : DX8Renderer([this] { return std::make_unique<Qel::Testing::RecordingDriver>(&device); }) {}
    Qel::Testing::RecordingDevice* device = nullptr;
};

class FrameHost final : public ::Host::Gpu::SurfaceHost {
public:
    ::Host::Gpu::Size ClientSize() const override { return {64, 64}; }
};

Renderer& Device()
{
    static Qel::Testing::SizedRenderWindow window(64, 64);
    static FrameHost host;
    static Renderer* renderer = [] {
        Qel::GameRenderWindowSubsystem::Set(&window);
        auto* made = new Renderer;
        made->Initialize();
        made->SetRenderContext(made->CreateRenderContext(&host, false));
        Qel::RendererSubsystem::Set(made);
        Qel::FontSubsystem().Create();
        Qel::FontSubsystem::Get().LoadSystemFont();
        return made;
    }();
    return *renderer;
}

// One frame of the tree drawn: images, nine-grids, meshes, texts, particles, masks.
void Draw(Qel::Actor& root)
{
    Renderer& renderer = Device();
    root.AcquireResources();
    renderer.BeginRenderFrame();
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(64, 64));
    root.RenderStandalone();
    renderer.EndRenderFrame();
    root.ReleaseResources();
    renderer.device->ClearLog();
}

void Exercise(const uint8_t* data, size_t size)
{
    std::unique_ptr<Qel::Object> object = ReadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.scene");
    auto* actor = Qel::DynamicCast<Qel::Actor>(object.get());
    if (!actor) {
        WriteBack(*object);
        return;
    }
    SkinScope skin(*actor);
    Play(*actor);
    Draw(*actor);
    Walk(*actor);
    Operate(*actor, skin.Navigator());
    std::unique_ptr<Qel::Actor> copy(actor->Clone());
    Play(*copy);
    Draw(*copy);
    WriteBack(*actor);
    WriteBack(*copy);
}

} // namespace Fuzz

// The classes the scene files name live in the engine library; naming them links them in.
[[maybe_unused]] static const Qel::ClassInfo* const g_sceneClasses[] = {
    &Qel::Scene::StaticClassInfo(),     &Qel::RootScene::StaticClassInfo(),      &Qel::Bone::StaticClassInfo(),
    &Qel::Image::StaticClassInfo(),     &Qel::NineGrid::StaticClassInfo(),       &Qel::DistortionMesh::StaticClassInfo(),
    &Qel::MeshPoint::StaticClassInfo(), &Qel::PointObject::StaticClassInfo(),    &Qel::Spline::StaticClassInfo(),
    &Qel::SplinePoint::StaticClassInfo(), &Qel::Gear::StaticClassInfo(),       &Qel::MaskedEffect::StaticClassInfo(),
    &Qel::Sticker::StaticClassInfo(),   &Qel::FolderBegin::StaticClassInfo(),    &Qel::FolderEnd::StaticClassInfo(),
    &Qel::Movie::StaticClassInfo(),     &Qel::Audio::StaticClassInfo(),          &Qel::Button::StaticClassInfo(),
    &Qel::Slider::StaticClassInfo(),    &Qel::Edit::StaticClassInfo(),           &Qel::Visual::StaticClassInfo(),
    &Qel::TextPresenter::StaticClassInfo(), &Qel::ParticleEmitter::StaticClassInfo(),
    &Qel::ParticleEmitter2::StaticClassInfo(), &Qel::ParticleTemplate::StaticClassInfo(),
    &Qel::ParticlesMagnet::StaticClassInfo()};

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        Fuzz::Exercise(data, size);
    } catch (const Fuzz::FatalError&) {
    }
    Qel::Actor::DeleteQueuedActors();
    // The sanitizers do not see inside the engine's heaps: check them after every input.
    if (const char* failure = Qel::MemoryManager::CheckHeap()) {
        std::fprintf(stderr, "heap check failed: %s\n", failure);
        std::abort();
    }
    return 0;
}
