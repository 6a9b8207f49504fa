#include "Host/Os/SdlVideo.h"

#include <SDL2/SDL.h>

namespace Host::Os::Detail {

namespace {
int g_state = 0; // 0 not tried, 1 running, -1 failed
std::string g_error;
}

bool EnsureVideo(std::string* error)
{
    if (g_state == 0) {
        // The engine installs its own signal handlers and decides itself when closing ends the program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            g_state = -1;
            g_error = SDL_GetError();
        } else {
            g_state = 1;
            // Controllers are optional: a machine without joystick support still has a window.
            SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
    }
    if (g_state < 0 && error)
        *error = g_error;
    return g_state > 0;
}

bool VideoStarted()
{
    return g_state > 0;
}

} // namespace Host::Os::Detail
