#pragma once
// The timed fades of channel groups and channel slots, advanced by the sound system's update.

#include <algorithm>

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

// What one update of the volume fades asks of their owner.
enum class FadeStep { Unchanged, Changed, PauseNow, StopNow };

// The volume glide and the resume, pause and stop ramps that channel groups and channel slots share.
struct VolumeFades {
    SoundFade volume;
    SoundFade resume;
    SoundFade pause;
    SoundFade stop;

    // Moves every running fade on by seconds. The glide takes `current` toward `target`; `factor`
    // receives the ramps' multiplier for the volume. A pause or stop fade that has run its course
    // is cleared and reported for the owner to carry out.
    FadeStep Advance(float seconds, float& current, float target, float& factor)
    {
        FadeStep step = FadeStep::Unchanged;
        factor = 1.0f;
        if (volume.Running()) {
            if (volume.Done()) {
                volume.Clear();
            } else {
                current += (target - current) * volume.Advance(seconds);
                step = FadeStep::Changed;
            }
        }
        if (resume.Running()) {
            if (resume.Done()) {
                resume.Clear();
            } else {
                factor = resume.Advance(seconds);
                step = FadeStep::Changed;
            }
        }
        if (pause.Running()) {
            if (pause.Done()) {
                pause.Clear();
                return FadeStep::PauseNow;
            }
            factor = std::min(factor, 1.0f - pause.Advance(seconds));
            step = FadeStep::Changed;
        }
        if (stop.Running()) {
            if (stop.Done()) {
                stop.Clear();
                return FadeStep::StopNow;
            }
            factor = std::min(factor, 1.0f - stop.Advance(seconds));
            step = FadeStep::Changed;
        }
        return step;
    }
};

} // namespace Qel
