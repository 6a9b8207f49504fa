#pragma once
// A scene the player can drag around the logical screen with a pointer, easing onto the pointer
// within a quarter of a second. A press and release without dragging is a click.

#include "QelEngine/Common/Scene.h"

#include <functional>

class DraggableScene : public Qel::RTTIClass<DraggableScene, Qel::Scene> {
public:
    static constexpr std::string_view ClassName = "DraggableScene";

    enum class DragState : int32_t { Idle = 0, Pressed = 1, Dragging = 2 };

    // Takes part in pointer input.
    DraggableScene();

    // Called when the scene is clicked without being dragged; may be empty.
    void SetClickHandler(std::function<void()> handler) { m_clickHandler = std::move(handler); }
    DragState GetDragState() const { return m_dragState; }

    // Follows the pointer while pressed or dragging, then updates as a scene.
    void Update(int32_t timeMs) override;
    // A press of "BUTTON_A" by the pointer over the scene starts a press; its release ends it.
    void OnInput(const Qel::InputEvent& event) override;

private:
    static constexpr float kDragThresholdSquared = 3600.0f; // the pointer moved 60 units
    static constexpr float kCatchUpRate = 4.0f;             // per second
    static constexpr float kScreenWidth = 1024.0f;
    static constexpr float kScreenHeight = 768.0f;

    std::function<void()> m_clickHandler;
    DragState m_dragState = DragState::Idle;
    float m_blend = 0.0f;
    int32_t m_pointer = 0;
    Qel::Vector2 m_startPosition;
    Qel::Vector2 m_pressPosition;
};
