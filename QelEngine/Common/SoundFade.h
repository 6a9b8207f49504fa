#pragma once
// The timed fades of channel groups and channel slots, advanced by the sound system's update.

namespace Qel {

// 0 when the duration is not positive, 1 once the elapsed time reached it, else the fraction.
inline float FadeProgress(float elapsed, float duration)
{
    if (duration <= 0.0f)
        return 0.0f;
    if (elapsed >= duration)
        return 1.0f;
    return elapsed / duration;
}

struct SoundFade {
    float elapsed = 0.0f;
    float duration = 0.0f; // 0 = not running

    bool Running() const { return duration > 0.0f; }
    bool Done() const { return elapsed >= duration; }
    void Arm(float seconds) { elapsed = 0.0f; duration = seconds > 0.0f ? seconds : 0.0f; }
    void Clear() { elapsed = duration = 0.0f; }
    // Moves the fade on and returns its progress.
    float Advance(float seconds)
    {
        if (elapsed < duration)
            elapsed += seconds;
        return FadeProgress(elapsed, duration);
    }
};

} // namespace Qel
