#pragma once
// A texture whose pixels come from a movie: advanced with the elapsed time, it shows the frame
// due at the movie's clock. Pause and Resume hold and release the clock; Stop and the end of a
// movie that does not loop finish it for good, keeping the last frame shown.

#include "QelEngine/PyraSources/Common/Texture.h"

#include <cstdint>
#include <string>

namespace Qel {

class MovieTexture : public Texture {
public:
    // False when the movie cannot be played; such a texture never changes.
    virtual bool IsValid() const = 0;
    virtual void Update(int32_t milliseconds) = 0;
    virtual void Pause() = 0;
    // Finishes the movie without rewinding it.
    virtual void Stop() = 0;
    virtual void Resume() = 0;
    virtual bool IsPaused() const = 0;
    virtual bool IsFinished() const = 0;
    virtual std::string GetFileName() const = 0;
};

} // namespace Qel
