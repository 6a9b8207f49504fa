/*
 * Turns "BUTTON_A" events of a virtual pointer into a drag or a click. OnInput stores where the
 * scene and the pointer stood at the press, and Update then polls that pointer, goes from Pressed
 * to Dragging once it has moved far enough, and places the scene. The release returns to Idle and
 * calls the click handler only if Dragging was not reached.
 */
#include "src/Common/DraggableScene.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"

#include <algorithm>
#include <cmath>

namespace {

Qel::Vector2 PointerPosition(int32_t pointer)
{
    return Qel::InputSystem::Instance().GetVirtualDevice(pointer).GetPointerPosition();
}

} // namespace

DraggableScene::DraggableScene()
{
    SetFocusable(true);
}

void DraggableScene::Update(int32_t timeMs)
{
    if (m_dragState != DragState::Idle) {
        const Qel::Vector2 pointer = PointerPosition(m_pointer);
        if (m_dragState == DragState::Pressed && (pointer - m_pressPosition).GetSquaredLength() > kDragThresholdSquared)
            m_dragState = DragState::Dragging;
        if (m_dragState == DragState::Dragging) {
            // The blend reaches 1 after 250 ms, and its square root makes the first steps the
            // largest: 10 ms give 0.04, which already covers 0.2 of the way.
            m_blend = std::min(m_blend + float(timeMs) * 0.001f * kCatchUpRate, 1.0f);
            Qel::Vector2 target = m_startPosition + (pointer - m_pressPosition);
            target.x = std::clamp(target.x, 0.0f, kScreenWidth);
            target.y = std::clamp(target.y, 0.0f, kScreenHeight);
            // SetPosition invalidates the cached transform.
            SetPosition(m_startPosition + (target - m_startPosition) * std::sqrt(m_blend));
        }
    }
    Scene::Update(timeMs);
}

void DraggableScene::OnInput(const Qel::InputEvent& event)
{
    bool clicked = false;
    if (event.deviceType == "VIRTUAL" && event.component == "BUTTON_A") {
        const int32_t pointer = event.deviceIndex;
        // While one pointer holds the scene, presses by others are ignored, so the stored
        // positions stay those of m_pointer.
        if (event.type == Qel::ButtonPressed && m_dragState == DragState::Idle && IsPointerControl(pointer)) {
            m_startPosition = GetPosition();
            m_pressPosition = PointerPosition(pointer);
            m_pointer = pointer;
            m_blend = 0.0f;
            m_dragState = DragState::Pressed;
        } else if (event.type == Qel::ButtonReleased && m_dragState != DragState::Idle && pointer == m_pointer) {
            clicked = m_dragState == DragState::Pressed;
            m_dragState = DragState::Idle;
        }
    }
    Scene::OnInput(event);
    // Last, on a copy: a handler may close the dialog that holds this scene.
    if (clicked && m_clickHandler) {
        const std::function<void()> handler = m_clickHandler;
        handler();
    }
}

QEL_REGISTER_CLASS(DraggableScene);
