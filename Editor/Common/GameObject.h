#pragma once
// The editor's side of a placeable game object: its level-file values, a position, the tools'
// selection flag and a visual that shows it in the level window. It carries none of the game's
// behaviour; its keys are the game's (src/Common/ObjectKeys).

#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/Vector2.h"

#include <string>
#include <string_view>

namespace Qel {
class Graphic;
class Scene;
} // namespace Qel

class EditorWindow;
class LevelDocument;

class GameObject : public Qel::RTTIClass<GameObject, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "GameObject";
    static void Register();

    GameObject();
    // The visual must be in no scene by now; it goes with the object.
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Once, right after the new-object tool created the object; never for read or pasted ones.
    virtual void InitNewObject();
    virtual void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    // The stored position: the level window's world is in game units, as the level is.
    virtual Qel::Vector2 GetWorldPosition() const;
    virtual void SetWorldPosition(float x, float y);
    // After every change of the position and when the object enters or leaves a level.
    virtual void OnMoved();

    // Set only by the level's collection and the new-object tool.
    EditorWindow* GetOwner() const { return m_owner; }
    void SetOwner(EditorWindow* owner) { m_owner = owner; }
    // The level whose collection holds the object, or null; set only by that collection.
    const LevelDocument* GetLevel() const { return m_level; }
    void SetLevel(const LevelDocument* level) { m_level = level; }

    // The object owns its visual; the parent scene only lists it. Replaces and deletes the
    // previous visual, keeping the new one in the parent scene and at the object's position. The
    // visual comes drawn in pixels, as the scene files have it: its scale is turned into game
    // units here, and a later scale of it is set through Pixels::SceneScale.
    void SetVisual(Qel::Graphic* visual);
    Qel::Graphic* GetVisual() const { return m_visual; }
    // Moves the visual out of the current parent scene and into the given one (or none).
    void SetParentScene(Qel::Scene* scene);
    Qel::Scene* GetParentScene() const { return m_parentScene; }
    // False without a visual; otherwise whether the visual shows its body at the world point, never
    // the light drawn round it (VisualBody.h).
    bool HitTest(const Qel::Vector2& worldPoint) const;

    // Keys. The position is in game units.
    const Qel::Vector2& GetPosition() const { return m_position; }
    void SetPosition(const Qel::Vector2& position);
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    // The stored goal: a bare text, "[clear]", or "[icon]text".
    const std::string& GetGoal() const { return m_goal; }
    void SetGoal(const std::string& goal) { m_goal = goal; }
    // The goal as text and icon.
    void GetGoal(std::string& text, std::string& icon) const;
    void SetGoal(const std::string& text, const std::string& icon);
    const std::string& GetGoalTarget() const { return m_goalTarget; }
    void SetGoalTarget(const std::string& target) { m_goalTarget = target; }
    const std::string& GetTarget() const { return m_target; }
    void SetTarget(const std::string& target) { m_target = target; }
    bool GetSaveOnTrigger() const { return m_saveOnTrigger; }
    void SetSaveOnTrigger(bool save) { m_saveOnTrigger = save; }

protected:
    // Shows a copy of the named actor of the scene file, started at the marker when one is named.
    void UseSceneActor(const char* file, const char* actor, const char* marker = nullptr);
    // The same for an actor whose scene file already scales it among game units, as the game draws
    // it: its scale stays the file's.
    void UseSceneActorInGameUnits(const char* file, const char* actor);

private:
    EditorWindow* m_owner = nullptr;
    const LevelDocument* m_level = nullptr;
    Qel::Scene* m_parentScene = nullptr;
    Qel::Graphic* m_visual = nullptr;
    Qel::Vector2 m_position;
    bool m_selected = false;
    std::string m_name;
    std::string m_goal;
    std::string m_goalTarget;
    std::string m_target;
    bool m_saveOnTrigger;
};
