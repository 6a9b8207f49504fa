#pragma once
// The base of the controls that borrow their look from the application's skin scene: the skin is
// a clone of a Visual template there, made on first use, owned by the control and driven through
// its timeline markers. It is no child in the actor tree: the control advances, draws and
// hit-tests it itself, placed over the control's own rectangle.

#include "QelEngine/Common/Control.h"

#include <memory>
#include <string>

namespace Qel {

class Scene;
class Visual;

class SkinnedControl : public RTTIClass<SkinnedControl, Control> {
public:
    static constexpr std::string_view ClassName = "Qel::SkinnedControl";
    static void Register();

    SkinnedControl();
    ~SkinnedControl() override;

    bool GetSuppressSkin() const { return m_suppressSkin; }
    // Only stores the flag: a skin made already stays until VisualName changes.
    void SetSuppressSkin(bool suppress) { m_suppressSkin = suppress; }
    const std::string& GetVisualName() const { return m_visualName; }
    // Stores the name and drops the skin; the next use clones the new template.
    void SetVisualName(const std::string& name);

    // The skin scene's direct child named VisualName (the registered class name when it is
    // empty), when it is a Visual; null otherwise or without a skin scene.
    Visual* FindSkinTemplate() const;
    // The skin, cloned from the template on first use; null when SuppressSkin is set or there
    // is no template.
    Visual* GetSkin();
    // The skin when one was made, never making it.
    Visual* GetSkinInstance() const { return m_skin.get(); }
    // Gives the text to the first direct child of the skin that is a text presenter.
    void SetSkinText(const std::string& text);

    void Update(int32_t timeMs) override;
    void AcquireResources() override;
    void ReleaseResources() override;
    bool HitTestSelf(const RenderState& state, const Vector2& point) const override;
    void Render(const RenderState& state) override;
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;
    // The template's Size while the skin is shown and no Source is set.
    Vector2 GetContentBounds() override;
    void SetEnabled(bool enabled) override;
    // Plays the skin marker of the control's current state.
    virtual void RefreshSkin() {}

protected:
    // The parent when it is a scene: the receiver of the control's notifications.
    Scene* GetParentScene() const;

    // Notifications run the program's code, which may delete the control (a dialog closed by
    // its own button). A watch set up before such a call tells afterwards whether the control
    // still exists; a deleted control must not touch its members again.
    class DeletionWatch {
    public:
        explicit DeletionWatch(SkinnedControl& control);
        bool IsDeleted() const { return !*m_alive; }

    private:
        std::shared_ptr<const bool> m_alive;
    };

private:
    // The skin placed over the control, when it is shown; null otherwise.
    Visual* GetShownSkin();

    bool m_suppressSkin = false;
    std::string m_visualName;
    std::unique_ptr<Visual> m_skin;
    // True while the control exists; made for the first watch.
    std::shared_ptr<bool> m_alive;
};

} // namespace Qel
