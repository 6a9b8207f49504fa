#pragma once
// What a positional audio actor follows: the game objects. They answer with a volume factor and
// a pan for a sound heard where they are, or false while they cannot be heard from anywhere (out
// of a level).

class SoundPlacement {
public:
    virtual bool GetSoundVolumePan(float& volume, float& pan) const = 0;

protected:
    ~SoundPlacement() = default;
};
