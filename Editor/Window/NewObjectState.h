#pragma once
// The level window's tool that places game objects of one class: a preview follows the mouse while
// it is over the window, each left press adds a copy of it (with every value set on it) as one step
// of the history, and a right press hands back to the plain tool. The property pane shows the
// preview, so its values are set before placing. The preview is never part of the level.

#include "Editor/Window/EditorState.h"

#include <functional>
#include <memory>

class GameObject;

class NewObjectState : public EditorState {
public:
    // release: the palette lets go of its choice when the tool is dropped.
    NewObjectState(EditorWindow& window, std::unique_ptr<GameObject> preview, std::function<void()> release);
    ~NewObjectState() override;

    void Activate() override;
    void OnMotion(wxMouseEvent& event) override;
    void OnLeaveWindow(wxMouseEvent& event) override;
    void OnMouseDown(wxMouseEvent& event) override;

    bool Owns(const Qel::Object* object) const override;
    GameObject& GetPreview() const { return *preview; }
    bool IsPreviewShown() const { return shown; }

private:
    void Show(bool show);

    std::unique_ptr<GameObject> preview;
    std::function<void()> release;
    bool shown = false;
};
