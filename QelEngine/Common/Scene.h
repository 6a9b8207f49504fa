#pragma once
// The container control: the root of every scene file, the application's root and skin scenes,
// the game's screens and dialogs. It can draw its children into an off-screen render target
// ("#a" to "#d") instead of the screen, and it receives the notifications of the buttons, sliders
// and edits below it, passing each on to its own parent scene unless it is modal.

#include "QelEngine/Common/Control.h"

#include <string>

namespace Qel {

class Button;
class Edit;
class ManagedTexture;
class Slider;

enum class RenderTargetNumber : int32_t {
    None = 0,
    A = 1, // 256 x 256
    B = 2, // 256 x 256
    C = 3, // 512 x 512
    D = 4, // 1024 x 1024
};

class Scene : public RTTIClass<Scene, Control> {
public:
    static constexpr std::string_view ClassName = "Qel::Scene";
    static void Register();

    Scene();
    // Releases the target texture.
    ~Scene() override;

    RenderTargetNumber GetRenderTarget() const { return m_renderTarget; }
    // Stores the value and releases the held target texture; the next render takes the new one.
    void SetRenderTarget(RenderTargetNumber target);
    // The held target texture; when none is held and RenderTarget is set, takes one reference
    // on the texture "#a".."#d" from the texture manager and holds it. Null without a target.
    ManagedTexture* GetRenderTargetTexture();

    // Without a render target the children draw on screen; with one they draw into the target,
    // in the scene's own space stretched over the whole texture, unless RenderAhead drew them there
    // since the last Render.
    void Render(const RenderState& state) override;
    // With a render target, draws the children into it now, and the next Render draws nothing.
    // A frame that draws its targets this way before anything reaches the screen keeps its
    // drawing on the screen in one piece: a change of target in mid-frame has the driver draw
    // what the screen holds so far first. Without a target it does nothing.
    void RenderAhead();
    // With a render target the scene is one item of the list; without one its children are.
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;
    // The held target texture or null; never takes one.
    Texture* GetTexture() override;

    // Notifications from the controls below, passed on to the parent scene unless this scene is
    // modal; a parent that is not a scene ends the chain.
    virtual void OnButtonClicked(Button* button);
    // A button's skin state changed: 0 "Normal", 1 "Focus", 2 "Press", 3 "Disable". The receiver
    // may name another marker for the skin to play in the state's place.
    virtual void OnControlNotify(Control* control, int state, std::string& stateName);
    virtual void OnSliderChanged(Slider* slider);
    virtual void OnEditCommitted(Edit* edit);
    // Whether the edit may take the proposed text; true where the chain ends.
    virtual bool OnEditCharTyped(Edit* edit, const std::u16string& proposedText);

private:
    // RenderTarget names one of the four targets.
    bool HasRenderTarget() const;
    // The scene a notification climbs to: null when this scene is modal or its parent is not a
    // scene.
    Scene* GetNotificationTarget() const;

    RenderTargetNumber m_renderTarget = RenderTargetNumber::None;
    // RenderAhead has drawn the target; the next Render skips it.
    bool m_drawnAhead = false;
    ManagedTexture* m_targetTexture = nullptr;
};

// A scene file may name it as its root class; it behaves as a plain scene.
class RootScene : public RTTIClass<RootScene, Scene> {
public:
    static constexpr std::string_view ClassName = "Qel::RootScene";
};

} // namespace Qel
