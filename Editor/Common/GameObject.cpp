#include "Editor/Common/GameObject.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PlaceholderVisual.h"
#include "Editor/Common/PropertyRows.h"
#include "Editor/Common/VisualBody.h"
#include "src/Common/ObjectKeys/GameObjectKeys.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

namespace {
constexpr const char* kClearGoal = "[clear]";
} // namespace

void GameObject::Register()
{
    PropertyRows::Declare<GameObject, GameObjectKeys>();
    // The "Action" rows are shown only for the classes that ask for them.
    PropertyRows::For<GameObject>().Hide("Action");
}

GameObject::GameObject()
    : m_position(GameObjectKeys::Position), m_name(GameObjectKeys::Name), m_goal(GameObjectKeys::Goal),
      m_goalTarget(GameObjectKeys::GoalTarget), m_target(GameObjectKeys::Target),
      m_saveOnTrigger(GameObjectKeys::SaveOnTrigger)
{
}

GameObject::~GameObject()
{
    QEL_ASSERT(!m_parentScene);
    delete m_visual;
}

void GameObject::InitNewObject() {}

void GameObject::SetSelected(bool selected)
{
    m_selected = selected;
}

Qel::Vector2 GameObject::GetWorldPosition() const
{
    return m_position;
}

void GameObject::SetWorldPosition(float x, float y)
{
    SetPosition({x, y});
}

void GameObject::OnMoved() {}

void GameObject::SetPosition(const Qel::Vector2& position)
{
    m_position = position;
    if (m_visual)
        m_visual->SetPosition(GetWorldPosition());
    OnMoved();
}

void GameObject::SetVisual(Qel::Graphic* visual)
{
    if (visual == m_visual)
        return;
    if (m_visual && m_parentScene)
        m_parentScene->GetChildren().Remove(m_visual);
    delete m_visual;
    m_visual = visual;
    if (!m_visual)
        return;
    // A look is drawn in pixels, as the scene files hold it: among game units it is scaled once,
    // here.
    m_visual->SetScale(Pixels::ToGameUnits(m_visual->GetScale()));
    m_visual->SetPosition(GetWorldPosition());
    if (m_parentScene)
        m_parentScene->GetChildren().Add(m_visual);
}

void GameObject::SetParentScene(Qel::Scene* scene)
{
    if (scene == m_parentScene)
        return;
    if (m_visual && m_parentScene)
        m_parentScene->GetChildren().Remove(m_visual);
    m_parentScene = scene;
    if (m_visual && m_parentScene)
        m_parentScene->GetChildren().Add(m_visual);
}

bool GameObject::HitTest(const Qel::Vector2& worldPoint) const
{
    return m_visual && HitTestBody(*m_visual, worldPoint);
}

void GameObject::GetGoal(std::string& text, std::string& icon) const
{
    icon.clear();
    text = m_goal;
    if (m_goal == kClearGoal || m_goal.empty() || m_goal[0] != '[')
        return;
    const size_t close = m_goal.find(']');
    if (close == std::string::npos)
        return;
    icon = m_goal.substr(1, close - 1);
    text = m_goal.substr(close + 1);
}

void GameObject::SetGoal(const std::string& text, const std::string& icon)
{
    // A bare text that would read back as an icon and a text keeps an empty pair of brackets
    // before it, so that it reads back whole; "[clear]" alone stays the command it is.
    if (Qel::Trim(icon).empty())
        m_goal = !text.empty() && text[0] == '[' && text != kClearGoal ? "[]" + text : text;
    else
        m_goal = "[" + icon + "]" + text;
}

void GameObject::UseSceneActor(const char* file, const char* actor, const char* marker)
{
    Qel::Graphic* visual = CloneSceneActor(file, actor);
    if (visual && marker)
        visual->PlayMarker(marker);
    SetVisual(visual);
}

void GameObject::UseSceneActorInGameUnits(const char* file, const char* actor)
{
    Qel::Graphic* visual = CloneSceneActor(file, actor);
    // The stand-in of a missing actor is drawn in pixels as any other.
    const bool inGameUnits = visual && !dynamic_cast<const PlaceholderVisual*>(visual);
    const Qel::Vector2 scale = visual ? visual->GetScale() : Qel::Vector2();
    SetVisual(visual);
    if (inGameUnits)
        visual->SetScale(scale);
}

QEL_REGISTER_CLASS(GameObject);
