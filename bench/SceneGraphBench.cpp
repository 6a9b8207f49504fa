// The per-frame walks of a scene of 10,000 graphics (100 frames of 100 leaves): updating the tree,
// composing every render state with cached local transforms, the same with every transform made
// stale first, and leaves skinned to four bones, whose transforms are deformed on every walk.

#include "QelEngine/Common/Bone.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace Bench {

// Measures what walking a large scene costs per graphic. MakeScene builds a root of Frame
// containers, each holding leaf graphics and, on request, a set of bones; Measure times repeated
// walks over that tree, either Update or GetCursorAt. main creates the heap before the first
// graphic, and each scene lives in its own block, so the plain one is destroyed before the skinned
// one is built.
class Frame : public Qel::RTTIClass<Frame, Qel::Graphic> {
public:
    static constexpr std::string_view ClassName = "Bench::Frame";
    Frame() { SetContainer(true); }
};

} // namespace Bench

QEL_REGISTER_CLASS(Bench::Frame);

namespace {

constexpr int Frames = 100;
constexpr int LeavesPerFrame = 100;
// Counts leaves only; the root, the frames and the bones are walked too, but their cost is spread
// over this number.
constexpr int Graphics = Frames * LeavesPerFrame;

std::unique_ptr<Bench::Frame> MakeScene(bool skinned)
{
    auto root = std::make_unique<Bench::Frame>();
    root->SetSize({1024, 768});
    for (int f = 0; f < Frames; ++f) {
        auto* frame = new Bench::Frame;
        // Ten frames to a row: frame 37 lands at (700, 210).
        frame->SetPosition({float(f % 10) * 100.0f, float(f / 10) * 70.0f});
        frame->SetRotation(float(f));
        frame->SetAnchors(Qel::Graphic::AnchorLeft | Qel::Graphic::AnchorRight);
        root->GetChildren().Add(frame);
        // Runs zero times for a plain scene. Bones 1 to 4 form a chain, each naming the one before
        // as its base; bone 1 names 0, an index no bone here has.
        for (int b = 1; skinned && b <= 4; ++b) {
            auto* bone = new Qel::Bone;
            bone->SetIndex(b);
            bone->SetBaseIndex(b - 1);
            bone->SetLength(20.0f);
            bone->SetRotation(10.0f);
            bone->SetRefLength(20.0f);
            frame->GetChildren().Add(bone);
        }
        for (int i = 0; i < LeavesPerFrame; ++i) {
            auto* leaf = new Qel::Graphic;
            leaf->SetPosition({float(i % 10) * 10.0f, float(i / 10) * 7.0f});
            leaf->SetSize({8, 6});
            leaf->SetPivot({0.5f, 0.5f});
            leaf->SetColor(Qel::Color(0xF0FFFFFFu));
            if (skinned) {
                Qel::SkinningWeights weights;
                // The four weights of 0.25 add up to 1 and refer to bone indices 1 to 4, so they
                // must stay in step with the bones made above.
                for (int e = 0; e < 4; ++e)
                    weights.entries[size_t(e)] = {e + 1, 0.25f};
                leaf->SetSkinningWeights(weights);
            }
            frame->GetChildren().Add(leaf);
        }
    }
    // Updates the tree once, so that no measured walk meets a scene that has never been updated.
    root->Update(0);
    return root;
}

void Measure(const char* name, int repeats, const std::function<void()>& walk)
{
    walk(); // warm
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        walk();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // If 200 walks take 400 ms, this gives 4e8 / 200 / 10,000 = 200 ns per graphic, printed with 2
    // ms per walk.
    const double ns = std::chrono::duration<double, std::nano>(elapsed).count() / repeats / Graphics;
    std::printf("%-44s %7.2f ns per graphic  (%.3f ms per walk)\n", name, ns, ns * Graphics * 1e-6);
}

} // namespace

int main()
{
    // As the engine's entry point does: "Common" becomes the default heap.
    Qel::MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4,
                                   Qel::HeapFlagMayReduce | Qel::HeapFlagBestFit | Qel::HeapFlagQuiet, 20);
    constexpr int Repeats = 200;
    const Qel::RenderState identity;
    {
        std::unique_ptr<Bench::Frame> scene = MakeScene(false);
        Measure("update (anchors, timelines)", Repeats, [&] { scene->Update(16); });
        // The cursor query composes the render state of every visible graphic, as drawing does.
        Measure("render states, cached transforms", Repeats, [&] { scene->GetCursorAt(identity, 0, {1, 1}); });
        // Outlives the single walk, so every call sets a rotation the leaves did not have: 1 in
        // the warm call, 201 in the last timed one. The setter calls are part of the measured
        // time.
        float angle = 0;
        Measure("render states, every transform stale", Repeats, [&] {
            angle += 1.0f;
            // The cast below is unchecked and relies on this scene being made without bones, so
            // that the children of each frame are all plain Graphic leaves.
            for (const auto& frame : scene->GetChildren())
                for (const auto& leaf : frame.item->GetChildren())
                    static_cast<Qel::Graphic*>(leaf.item)->SetRotation(angle);
            scene->GetCursorAt(identity, 0, {1, 1});
        });
    }
    {
        std::unique_ptr<Bench::Frame> scene = MakeScene(true);
        Measure("update with bones", Repeats, [&] { scene->Update(16); });
        Measure("render states, skinned to four bones", Repeats, [&] { scene->GetCursorAt(identity, 0, {1, 1}); });
    }
    return 0;
}
