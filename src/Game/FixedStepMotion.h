#pragma once
// Motion integrated in fixed steps of 0.01 s, whatever the frame rate: the frame time is
// collected, each whole step moves the steering position and keeps the one before, and what is
// drawn lies between the two at the fraction of the step not yet taken. So a path is the same at
// 7 ms frames as at 33 ms frames, and a fast frame cannot carry a mover through a wall in one leap.

#include "QelEngine/Common/Vector2.h"

class FixedStepMotion {
public:
    static constexpr float Step = 0.01f;

    // Both positions at the point, nothing pending.
    void Reset(const Qel::Vector2& position)
    {
        m_current = position;
        m_previous = position;
        m_accumulator = 0.0f;
    }

    // Adds the frame's seconds and answers how many whole steps are due; they count as taken.
    // Frame times sum with rounding errors (ten 7 ms frames are not exactly 0.07 s in floats), so a
    // step within a millionth of a second of being whole is taken.
    int TakeSteps(float dt)
    {
        if (dt > 0.0f)
            m_accumulator += dt;
        int steps = 0;
        while (m_accumulator >= Step - kRoundingSlack) {
            m_accumulator -= Step;
            ++steps;
        }
        if (m_accumulator < 0.0f)
            m_accumulator = 0.0f;
        return steps;
    }

    // One step arrived at the position.
    void MoveTo(const Qel::Vector2& position)
    {
        m_previous = m_current;
        m_current = position;
    }

    // Where the mover is drawn: between the last two steps, by the time pending.
    Qel::Vector2 GetDrawnPosition() const
    {
        return m_previous + (m_current - m_previous) * (m_accumulator / Step);
    }

    const Qel::Vector2& GetPosition() const { return m_current; }
    const Qel::Vector2& GetPreviousPosition() const { return m_previous; }
    float GetAccumulator() const { return m_accumulator; }

    // For a restored state.
    void Restore(const Qel::Vector2& current, const Qel::Vector2& previous, float accumulator)
    {
        m_current = current;
        m_previous = previous;
        m_accumulator = accumulator >= 0.0f && accumulator < Step ? accumulator : 0.0f;
    }

private:
    static constexpr float kRoundingSlack = 1e-6f;

    Qel::Vector2 m_current{0.0f, 0.0f};
    Qel::Vector2 m_previous{0.0f, 0.0f};
    float m_accumulator = 0.0f;
};
