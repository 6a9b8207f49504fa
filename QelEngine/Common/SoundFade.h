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
    // As a glide of `current` toward `target`: moves it on, or clears the fade once it has run its
    // course. True when `current` changed.
    bool Glide(float seconds, float& current, float target)
    {
        if (!Running())
            return false;
        if (Done()) {
            Clear();
            return false;
        }
        current += (target - current) * Advance(seconds);
        return true;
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
        if (volume.Glide(seconds, current, target))
            step = FadeStep::Changed;
        if (resume.Running()) {
            if (resume.Done()) {
                resume.Clear();
            } else {
                factor = resume.Advance(seconds);
                step = FadeStep::Changed;
            }
        }
        // A ramp down to silence; true once it has run its course.
        const auto rampDown = [&](SoundFade& fade) {
            if (!fade.Running())
                return false;
            if (fade.Done()) {
                fade.Clear();
                return true;
            }
            factor = std::min(factor, 1.0f - fade.Advance(seconds));
            step = FadeStep::Changed;
            return false;
        };
        if (rampDown(pause))
            return FadeStep::PauseNow;
        if (rampDown(stop))
            return FadeStep::StopNow;
        return step;
    }
};

// The timed volume, pause, resume and stop of a channel group or a channel slot. The owner says
// how each is done at once on the mixer: ApplyVolume(float), ApplyPaused(bool) and StopNow().
template <class Owner>
class TimedVolume {
public:
    // A positive fade works over that many seconds of updates; otherwise at once.
    void SetVolume(float volume, float fade)
    {
        if (fade > 0.0f) {
            m_volumeTarget = volume;
            m_fades.volume.Arm(fade);
            return;
        }
        Self().ApplyVolume(volume);
        m_volume = volume;
    }
    void Pause(float fade)
    {
        if (fade > 0.0f) {
            m_fades.pause.Arm(fade);
            return;
        }
        Self().ApplyPaused(true);
    }
    void Resume(float fade)
    {
        Self().ApplyPaused(false);
        m_fades.resume.Arm(fade);
        // A pause or stop fade may have left it silent; without a fade-in it is heard again at its
        // base volume at once.
        if (fade <= 0.0f)
            Self().ApplyVolume(m_volume);
    }
    void Stop(float fade)
    {
        if (fade > 0.0f) {
            m_fades.stop.Arm(fade);
            return;
        }
        Self().StopNow();
    }

protected:
    // Moves the fades on by seconds of an update and carries out what they ask, but for a stop
    // fade that has run its course: that is returned, for the owner to stop as it does.
    FadeStep RunFades(float seconds)
    {
        float factor = 1.0f;
        const FadeStep step = m_fades.Advance(seconds, m_volume, m_volumeTarget, factor);
        if (step == FadeStep::Changed)
            Self().ApplyVolume(m_volume * factor);
        else if (step == FadeStep::PauseNow)
            Self().ApplyPaused(true);
        return step;
    }

    float m_volume = 1.0f;

private:
    Owner& Self() { return static_cast<Owner&>(*this); }

    float m_volumeTarget = 0.0f;
    VolumeFades m_fades;
};

} // namespace Qel
