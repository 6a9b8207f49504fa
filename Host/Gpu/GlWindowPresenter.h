#pragma once
// Draws a surface's picture into a window's framebuffer at its own size, turned the window's way up
// (a surface's row 0 is its top row, the window's its bottom row). The driver's blit does the same,
// but the software driver makes the code of its blit's shaders anew at each start of the program,
// which held back the first frame shown; the code of a program of ours comes from the driver's
// shader cache after the first start.

#include "Host/Gpu/GlShader.h"

namespace Host::Gpu {

class GlWindowPresenter {
public:
    // Draws the texture's level 0 (width x height texels) into the bound draw framebuffer with its
    // lower left corner at (x, y). Sets the program, vertex array, viewport, blending and the
    // texture of unit 0 it needs; the caller's draws set theirs again. False, with nothing drawn,
    // where the driver refused the program (said once on the error stream).
    bool Draw(GLuint texture, int width, int height, int x, int y);
    // Gives the GL objects back; the context must be current.
    void Delete();

private:
    bool Make();

    GLuint m_program = 0;
    GLuint m_vao = 0;
    GLint m_uOrigin = -1;
    GLint m_uTop = -1;
    bool m_refused = false;
};

} // namespace Host::Gpu
