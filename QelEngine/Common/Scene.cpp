/*
 * Draws a tree of actors either directly or into a texture, and passes control events up through
 * the enclosing scenes. SetRenderTarget only stores the choice; GetRenderTargetTexture fetches the
 * texture on first need and Render draws into it. RenderAhead does that drawing early and sets a
 * flag that makes the next Render skip its turn. The event handlers forward to the parent scene
 * until GetNotificationTarget ends the chain.
 */
#include "QelEngine/Common/Scene.h"

#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

namespace Qel {

void Scene::Register()
{
    AddProperty<Scene, RenderTargetNumber>("RenderTarget", &Scene::GetRenderTarget, &Scene::SetRenderTarget);
    // VisualName and SuppressSkin store nothing: reading gives a constant and writing is ignored.
    StaticClassInfo().AddProperty(new ClassPropertyInfo<Scene, std::string>(
        "VisualName", [](const Scene&) { return std::string(); }, [](Scene&, const std::string&) {},
        PropertyInfo::Legacy));
    StaticClassInfo().AddProperty(new ClassPropertyInfo<Scene, bool>(
        "SuppressSkin", [](const Scene&) { return false; }, [](Scene&, const bool&) {}, PropertyInfo::Legacy));
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Enum", "RenderTarget", "Values 'None,A (256x256),B (256x256),C (512x512),D (1024x1024)'")
            .Text();
    });
}

Scene::Scene()
{
    SetContainer(true);
}

Scene::~Scene()
{
    ReleaseTexture(m_targetTexture);
}

// Render target -------------------------------------------------------------------------------

void Scene::SetRenderTarget(RenderTargetNumber target)
{
    m_renderTarget = target;
    // A picture drawn ahead went into the former target, so the next Render has to draw again.
    m_drawnAhead = false;
    ReleaseTexture(m_targetTexture);
}

bool Scene::HasRenderTarget() const
{
    // Values outside the four targets (from a damaged file) count as none, for drawing and for
    // render lists alike.
    const int32_t number = static_cast<int32_t>(m_renderTarget);
    return number >= 1 && number <= 4;
}

ManagedTexture* Scene::GetRenderTargetTexture()
{
    if (m_targetTexture)
        return m_targetTexture;
    if (!HasRenderTarget())
        return nullptr;
    const int32_t number = static_cast<int32_t>(m_renderTarget);
    // Targets 1 to 4 give the keys "#a" to "#d"; the range check above keeps the letter within
    // these. Scenes with the same number ask for the same key.
    const char key[] = {'#', static_cast<char>('a' + number - 1), '\0'};
    m_targetTexture = TextureManager::Instance().GetTexture(key);
    return m_targetTexture;
}

Texture* Scene::GetTexture()
{
    // Does not fetch anything; it returns what GetRenderTargetTexture has stored so far.
    return m_targetTexture;
}

void Scene::RenderAhead()
{
    if (!GetRenderTargetTexture())
        return;
    // The flag must be down during the call, or Render would return without drawing, and up
    // afterwards so that the next Render is skipped once.
    m_drawnAhead = false;
    Render(RenderState());
    m_drawnAhead = true;
}

void Scene::Render(const RenderState& state)
{
    ManagedTexture* target = GetRenderTargetTexture();
    // Also taken when a target is chosen but no texture was obtained; the scene then draws in
    // place.
    if (!target) {
        Actor::Render(state);
        return;
    }
    if (m_drawnAhead) {
        m_drawnAhead = false;
        return;
    }
    const Vector2& size = GetSize();
    // The scales below divide by Size.
    if (size.x <= 0.0f || size.y <= 0.0f)
        return;
    // The texture stands for a picture of the scene's Size.
    target->horizontalScale = float(target->GetWidth()) / size.x;
    // A target 256 high for a Size of 512 gives a scale of 0.5.
    target->verticalScale = float(target->GetHeight()) / size.y;

    PlatformRenderer& renderer = RendererSubsystem::Get();
    renderer.PushMatrix(true);
    renderer.PushMatrix(false);
    // The viewport is saved by hand before the target changes and set again after PopRenderTarget,
    // so that it applies to the previous target. The matrices are popped in reverse order.
    IntVector2 viewportPosition, viewportSize;
    renderer.GetViewport(viewportPosition, viewportSize);
    renderer.PushRenderTarget(target);
    renderer.SetViewport(IntVector2(0, 0), IntVector2(target->GetWidth(), target->GetHeight()));
    // The projection spans Size, not the texture's pixels, so children keep their coordinates at
    // any target resolution.
    renderer.SetProjection2d(0.0f, 0.0f, size.x, size.y, 0.0f);
    // Inside the target the scene's own placement, colour and the parent state do not apply.
    Actor::Render(RenderState());
    renderer.PopRenderTarget();
    renderer.SetViewport(viewportPosition, viewportSize);
    renderer.PopMatrix(false);
    renderer.PopMatrix(true);
}

void Scene::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    if (!HasRenderTarget()) {
        Actor::SubmitToRenderList(state, list);
        return;
    }
    // The children get no entries of their own, because Render draws them into the target.
    list->Add(this, state, nullptr, 0, 0);
}

// Notifications -------------------------------------------------------------------------------

Scene* Scene::GetNotificationTarget() const
{
    // Only the direct parent counts, so a parent that is not a Scene ends the chain just as a
    // modal scene does.
    return IsModal() ? nullptr : DynamicCast<Scene>(GetParent());
}

void Scene::OnButtonClicked(Button* button)
{
    // With A inside B inside a modal C, a click in A reaches B, then C, and stops there.
    if (Scene* parent = GetNotificationTarget())
        parent->OnButtonClicked(button);
}

void Scene::OnControlNotify(Control* control, int state, std::string& stateName)
{
    // The same stateName string travels up by reference, so a change made by a handler is seen by
    // the caller.
    if (Scene* parent = GetNotificationTarget())
        parent->OnControlNotify(control, state, stateName);
}

void Scene::OnSliderChanged(Slider* slider)
{
    if (Scene* parent = GetNotificationTarget())
        parent->OnSliderChanged(slider);
}

void Scene::OnEditCommitted(Edit* edit)
{
    if (Scene* parent = GetNotificationTarget())
        parent->OnEditCommitted(edit);
}

bool Scene::OnEditCharTyped(Edit* edit, const std::u16string& proposedText)
{
    Scene* parent = GetNotificationTarget();
    // The parent's answer is returned unchanged; where the chain ends, the answer is true.
    return parent ? parent->OnEditCharTyped(edit, proposedText) : true;
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Scene);
QEL_REGISTER_CLASS(Qel::RootScene);
