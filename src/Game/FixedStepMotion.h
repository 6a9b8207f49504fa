#pragma once
// Motion integrated in fixed steps of 0.01 s, whatever the frame rate: the frame time is
// collected, each whole step moves the steering position and keeps the one before, and what is
// drawn lies between the two at the fraction of the step not yet taken. So a path is the same at
// 7 ms frames as at 33 ms frames, and a fast frame cannot carry a mover through a wall in one leap.
//
// It is the one clock of every mover that steps (the avatar, the steering creatures, the bosses
// that swim, the helpers), so the same frames give each of them the same steps:
//
//     for (int steps = m_motion.TakeSteps(dt); steps > 0; --steps)
//         m_motion.MoveTo(OneStepFrom(m_motion.GetPosition()));
//     SetPosition(m_motion.GetDrawnPosition());
//
// A motion made unplaced takes its start from the mover when it first moves (PlaceIfUnplaced); a
// checkpoint holds it as a negative pending time.

#include "src/Game/StateIo.h"

#include "QelEngine/Common/Vector2.h"

#include <algorithm>
#include <cmath>
#include <limits>

class FixedStepMotion {
public:
    static constexpr float Step = 0.01f;

    enum Start { AtOrigin, Unplaced };

    // At the origin with nothing pending, or unplaced until it is placed.
    explicit FixedStepMotion(Start start = AtOrigin)
        : m_accumulator(start == Unplaced ? -1.0f : 0.0f), m_mayBeUnplaced(start == Unplaced)
    {
    }

    // Both positions at the point, nothing pending.
    void Reset(const Qel::Vector2& position)
    {
        m_current = position;
        m_previous = position;
        m_accumulator = 0.0f;
    }

    bool IsPlaced() const { return m_accumulator >= 0.0f; }
    void PlaceIfUnplaced(const Qel::Vector2& position)
    {
        if (!IsPlaced())
            Reset(position);
    }

    // Adds the frame's seconds and answers how many whole steps are due; they count as taken.
    // Frame times sum with rounding errors (ten 7 ms frames are not exactly 0.07 s in floats), so a
    // step within a millionth of a second of being whole is taken. A frame's time (up to
    // kLongestCountedDown) is counted down step by step; a longer time is divided, so that an hour
    // is 360,000 steps to the last and a time that a float no longer changes by a step ends. A
    // time that is not a finite number is none, and so is one below zero; more steps than an int
    // counts are that most. An unplaced motion takes none.
    int TakeSteps(float dt)
    {
        if (!IsPlaced())
            return 0;
        if (!(dt > 0.0f && dt <= std::numeric_limits<float>::max()))
            dt = 0.0f;
        if (m_accumulator + dt > kLongestCountedDown)
            return DivideLongTime(dt);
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

    // Where the last step arrived, corrected (pushed out of something); the step before stays.
    void Correct(const Qel::Vector2& position) { m_current = position; }

    // Where the mover is drawn: between the last two steps, by the time pending.
    Qel::Vector2 GetDrawnPosition() const
    {
        return m_previous + (m_current - m_previous) * std::clamp(m_accumulator / Step, 0.0f, 1.0f);
    }

    const Qel::Vector2& GetPosition() const { return m_current; }
    const Qel::Vector2& GetPreviousPosition() const { return m_previous; }
    float GetAccumulator() const { return m_accumulator; }

    // For a restored state; a pending time no motion holds is taken as none.
    void Restore(const Qel::Vector2& current, const Qel::Vector2& previous, float accumulator)
    {
        m_current = current;
        m_previous = previous;
        m_accumulator = IsPendingTime(accumulator) ? accumulator : 0.0f;
    }

    // Checkpoint fields --------------------------------------------------------------------------

    // The time pending. A state is refused with the problem (a printf format taking the time as
    // one double) unless the time is one the motion can hold: from 0 up to a whole step, as a
    // time a hair under a step is written rounded up to one; or, for a motion made unplaced, any
    // negative time, which reads back as unplaced.
    void PendingField(StateIo& io, const char* problem)
    {
        float pending = m_accumulator;
        io.Field(pending);
        io.Require(IsPendingTime(pending) || (m_mayBeUnplaced && pending < 0.0f), problem, double(pending));
        if (io.IsReading())
            m_accumulator = pending < 0.0f ? -1.0f : pending;
    }

    // Where the last step arrived, then the step before.
    void PositionFields(StateIo& io)
    {
        io.Field(m_current);
        io.Field(m_previous);
    }

private:
    static constexpr float kRoundingSlack = 1e-6f;
    // Up to here the steps counted down one by one err by far less than kRoundingSlack.
    static constexpr float kLongestCountedDown = 0.125f;

    // The step as a double, a hundredth of a second to the last digit.
    static constexpr double kStepSeconds = 0.01;

    // The steps of a long time, in doubles: the pending time left is what the whole steps leave.
    int DivideLongTime(float dt)
    {
        const double total = double(m_accumulator) + double(dt);
        const double steps = std::floor((total + double(kRoundingSlack)) / kStepSeconds);
        if (steps >= double(std::numeric_limits<int>::max())) {
            m_accumulator = 0.0f;
            return std::numeric_limits<int>::max();
        }
        m_accumulator = std::clamp(float(total - steps * kStepSeconds), 0.0f, Step);
        return int(steps);
    }

    static bool IsPendingTime(float seconds) { return seconds >= 0.0f && seconds <= Step; }

    Qel::Vector2 m_current{0.0f, 0.0f};
    Qel::Vector2 m_previous{0.0f, 0.0f};
    float m_accumulator;
    bool m_mayBeUnplaced;
};
