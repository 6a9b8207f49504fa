/*
 * Gives a control a look cloned from a template in the application's skin scene, and sizes,
 * advances, draws and hit-tests the clone along with the control. GetSkin makes the clone on first
 * use and calls the virtual RefreshSkin on it, so a plain update or hit test may be what creates
 * it. That call may run program code that deletes the control; hit-testing, drawing and enabling
 * therefore hold a DeletionWatch across it and ask it before they touch a member again.
 */
#include "QelEngine/Common/SkinnedControl.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/TextPresenter.h"
#include "QelEngine/Common/Visual.h"

namespace Qel {

void SkinnedControl::Register()
{
    AddProperty<SkinnedControl, std::string>("VisualName", &SkinnedControl::GetVisualName,
                                             &SkinnedControl::SetVisualName);
    AddProperty<SkinnedControl, bool>("SuppressSkin", &SkinnedControl::GetSuppressSkin,
                                      &SkinnedControl::SetSuppressSkin);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor().Property("String", "VisualName").Property("Bool", "SuppressSkin").Text();
    });
}

SkinnedControl::SkinnedControl() = default;

SkinnedControl::~SkinnedControl()
{
    // Watches share this flag and may outlive the control, so they read false from it afterwards.
    // It is null when no watch was ever set up.
    if (m_alive)
        *m_alive = false;
}

SkinnedControl::DeletionWatch::DeletionWatch(SkinnedControl& control)
{
    if (!control.m_alive)
        control.m_alive = std::make_shared<bool>(true);
    m_alive = control.m_alive;
}

void SkinnedControl::SetVisualName(const std::string& name)
{
    m_visualName = name;
    m_skin.reset();
}

Scene* SkinnedControl::GetParentScene() const
{
    return DynamicCast<Scene>(GetParent());
}

// The skin ----------------------------------------------------------------------------------------

Visual* SkinnedControl::FindSkinTemplate() const
{
    const Application* application = Application::InstanceIfExists();
    const Scene* skinScene = application ? application->skinScene.get() : nullptr;
    if (!skinScene)
        return nullptr;
    const std::string name = m_visualName.empty() ? GetClassInfo()->GetName() : m_visualName;
    return DynamicCast<Visual>(skinScene->FindChild(name, false));
}

Visual* SkinnedControl::GetSkin()
{
    // A skin made earlier is returned before SuppressSkin is looked at, which is why GetShownSkin
    // tests the flag itself.
    if (m_skin)
        return m_skin.get();
    if (m_suppressSkin)
        return nullptr;
    const Visual* skinTemplate = FindSkinTemplate();
    if (!skinTemplate)
        return nullptr;
    std::unique_ptr<Actor> clone(skinTemplate->Clone());
    clone->SetBasePath(Application::Instance().skinScene->GetBasePath());
    // FindSkinTemplate has already checked that the template is a Visual, so its clone is cast
    // without a test. The skin must be stored before RefreshSkin runs: a GetSkin call from there
    // then finds it instead of cloning again.
    m_skin.reset(static_cast<Visual*>(clone.release()));
    DeletionWatch watch(*this);
    RefreshSkin();
    // After a deletion m_skin is gone as well, so only the local watch may be read.
    return watch.IsDeleted() ? nullptr : m_skin.get();
}

Visual* SkinnedControl::GetShownSkin()
{
    if (m_suppressSkin)
        return nullptr;
    Visual* skin = GetSkin();
    return skin && skin->IsVisible() ? skin : nullptr;
}

void SkinnedControl::SetSkinText(const std::string& text)
{
    Visual* skin = GetSkin();
    if (!skin)
        return;
    for (const auto& entry : skin->GetChildren()) {
        if (auto* presenter = DynamicCast<TextPresenter>(entry.item)) {
            presenter->SetText(text);
            return;
        }
    }
}

// Actor hooks -------------------------------------------------------------------------------------

void SkinnedControl::Update(int32_t timeMs)
{
    Control::Update(timeMs);
    Visual* skin = GetSkin();
    if (!skin)
        return;
    // The clone starts with the template's own placement in the skin scene. Each update overrides
    // it, so that the skin covers the control's rectangle from its origin, and does so before the
    // skin advances.
    skin->SetVisible(true);
    skin->SetAttributes(HiddenInTool | VisibleInTool, false);
    skin->SetRotation(0.0f);
    skin->SetPosition(Vector2(0.0f, 0.0f));
    skin->SetPivot(Vector2(0.0f, 0.0f));
    skin->SetScale(Vector2(1.0f, 1.0f));
    skin->SetSize(GetSize());
    skin->InvalidateTransform();
    skin->Update(timeMs);
}

void SkinnedControl::AcquireResources()
{
    Control::AcquireResources();
    if (Visual* skin = GetSkin(); skin && skin->IsVisible())
        skin->AcquireResources();
}

void SkinnedControl::ReleaseResources()
{
    Control::ReleaseResources();
    if (Visual* skin = GetSkin(); skin && skin->IsVisible())
        skin->ReleaseResources();
}

bool SkinnedControl::HitTestSelf(const RenderState& state, const Vector2& point) const
{
    // A hit test may be the first use of the skin, which makes it.
    auto* self = const_cast<SkinnedControl*>(this);
    DeletionWatch watch(*self);
    if (GetToolMode()) {
        // In tool mode the control's own area is tried first and the skin second, whatever the hit
        // test method.
        if (Control::HitTestSelf(state, point))
            return true;
        const Visual* skin = self->GetShownSkin();
        return !watch.IsDeleted() && skin && skin->HitTestSelf(skin->ComputeRenderState(state), point);
    }
    if (GetHitTestMethod() == HitTestMethod::Contents) {
        const Visual* skin = self->GetShownSkin();
        if (watch.IsDeleted())
            return false;
        // A miss on the skin is not final: the control's own test below still decides.
        if (skin && skin->HitTestSelf(skin->ComputeRenderState(state), point))
            return true;
    }
    return Control::HitTestSelf(state, point);
}

void SkinnedControl::Render(const RenderState& state)
{
    DeletionWatch watch(*this);
    Visual* skin = GetShownSkin();
    if (watch.IsDeleted())
        return;
    // The skin goes first, so what the control itself draws comes after it and lies on top.
    if (skin)
        skin->Render(state);
    Control::Render(state);
}

void SkinnedControl::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    DeletionWatch watch(*this);
    Visual* skin = GetShownSkin();
    if (watch.IsDeleted())
        return;
    if (skin)
        skin->SubmitToRenderList(state, list);
    Control::SubmitToRenderList(state, list);
}

Vector2 SkinnedControl::GetContentBounds()
{
    // Asks the template, not the clone, so that measuring a control never creates its skin.
    const Visual* skinTemplate = FindSkinTemplate();
    if (skinTemplate && !m_suppressSkin && GetSource().empty())
        return skinTemplate->GetSize();
    return Control::GetContentBounds();
}

void SkinnedControl::SetEnabled(bool enabled)
{
    // Must be read before the base call, which changes the state. Setting the same value again
    // then does not restart the skin's marker.
    const bool changed = enabled != IsEnabled();
    DeletionWatch watch(*this);
    // Losing the focus blurs the control, which may tell the parent scene.
    Control::SetEnabled(enabled);
    if (changed && !watch.IsDeleted())
        RefreshSkin();
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::SkinnedControl);
