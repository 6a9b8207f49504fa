#include "Host/Gpu/GlDevice.h"

#include <SDL2/SDL.h>

namespace Host::Gpu {

namespace {

class GlDriver final : public Driver {
public:
    Format DisplayFormat() const override { return Format::XRGB8; }

    std::unique_ptr<Device> CreateDevice(SurfaceHost* focus, std::string& error) override
    {
        return GlDevice::Open(focus, error);
    }
};

} // namespace

std::unique_ptr<Driver> CreateDriver()
{
    return std::make_unique<GlDriver>();
}

void PrepareWindowAttributes()
{
    // Making the window loads the driver, which takes a while: the heap's pages warm meanwhile.
    (void)GlDevice::SteadyDriverHeap();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
}

} // namespace Host::Gpu
