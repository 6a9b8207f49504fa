#include "Editor/Common/VisualBody.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/RenderState.h"
#include "QelEngine/Common/Scene.h"

namespace {

// Below half opaque no pixel of a part is solid, as the game counts a picture's pixels.
constexpr uint8_t kFaintAlpha = 128;

bool IsDrawnAsLight(const Qel::RenderState& withinLook)
{
    return withinLook.blendMode == Qel::BlendMode::Add || withinLook.color.GetAlpha() < kFaintAlpha;
}

// Plain graphics and scenes only hold parts: the tools' hit test asks their children.
bool HoldsParts(const Qel::Actor& actor)
{
    const Qel::ClassInfo* info = actor.GetClassInfo();
    return info == &Qel::Graphic::StaticClassInfo() || info == &Qel::Scene::StaticClassInfo();
}

class BodyHit {
public:
    explicit BodyHit(const Qel::Vector2& point) : point(point) {}

    // The visible parts held by the holder, in order, each with its state in the window and within
    // the look.
    void TestParts(const Qel::Actor& holder, const Qel::RenderState& state, const Qel::RenderState& withinLook)
    {
        for (const auto& entry : holder.GetChildren()) {
            const Qel::Actor* part = entry.item;
            if (!part || !part->IsVisible())
                continue;
            const Qel::RenderState partWithinLook = part->ComputeRenderState(withinLook);
            if (IsDrawnAsLight(partWithinLook))
                continue;
            const Qel::RenderState partState = part->ComputeRenderState(state);
            if (HoldsParts(*part)) {
                TestParts(*part, partState, partWithinLook);
            } else {
                bodyShown = true;
                hit = part->HitTestSelf(partState, point);
            }
            if (hit)
                return;
        }
    }

    // Some part of the body is shown.
    bool bodyShown = false;
    bool hit = false;

private:
    const Qel::Vector2& point;
};

} // namespace

bool HitTestBody(const Qel::Graphic& look, const Qel::Vector2& point)
{
    if (!look.IsVisibleInHierarchy())
        return false;
    const Qel::Actor* parent = look.GetParent();
    const Qel::RenderState state = look.ComputeRenderState(parent ? parent->GetWorldRenderState() : Qel::RenderState());
    if (HoldsParts(look)) {
        BodyHit body(point);
        body.TestParts(look, state, Qel::RenderState());
        if (body.bodyShown)
            return body.hit;
    }
    return look.HitTestSelf(state, point);
}
