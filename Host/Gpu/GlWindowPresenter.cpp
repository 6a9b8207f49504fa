/*
 * Puts a texture on the window with one four-vertex strip and no vertex buffer. The first Draw
 * calls Make, which builds the program and looks up the two uniforms later draws set. A refusal is
 * remembered in m_refused, so later draws return at once until Delete clears it. The GL context
 * must be current throughout.
 */
#include "Host/Gpu/GlWindowPresenter.h"

#include <cstdio>

namespace Host::Gpu {

namespace {

// The viewport's four corners as a strip, from the vertex index alone.
constexpr const char* PresentVertexShader = R"(#version 330 core
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Each window pixel takes the surface's texel at its place, rows counted from the other end.
constexpr const char* PresentFragmentShader = R"(#version 330 core
uniform sampler2D uFrame;
uniform ivec2 uOrigin;
uniform int uTop;
out vec4 fragColour;
void main()
{
    ivec2 at = ivec2(gl_FragCoord.xy) - uOrigin;
    fragColour = texelFetch(uFrame, ivec2(at.x, uTop - at.y), 0);
}
)";

} // namespace

bool GlWindowPresenter::Make()
{
    std::string error;
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, {PresentVertexShader}, error);
    // Skipped when the vertex shader failed, so that error still holds that shader's log for the
    // message below.
    const GLuint fs = vs ? CompileShader(GL_FRAGMENT_SHADER, {PresentFragmentShader}, error) : 0;
    if (fs)
        m_program = LinkProgram(vs, fs, error);
    if (vs)
        glDeleteShader(vs);
    if (fs)
        glDeleteShader(fs);
    if (!m_program) {
        m_refused = true;
        std::fprintf(stderr, "The window's presenting shader program failed: %s\n", error.c_str());
        return false;
    }
    glUseProgram(m_program);
    // The sampler stays on unit 0 for the program's life, the unit Draw binds the texture to.
    glUniform1i(glGetUniformLocation(m_program, "uFrame"), 0);
    m_uOrigin = glGetUniformLocation(m_program, "uOrigin");
    m_uTop = glGetUniformLocation(m_program, "uTop");
    // A core profile draws nothing without a bound vertex array, even when the shader reads no
    // attributes.
    glGenVertexArrays(1, &m_vao);
    return true;
}

bool GlWindowPresenter::Draw(GLuint texture, int width, int height, int x, int y)
{
    if (m_refused || (!m_program && !Make()))
        return false;
    glUseProgram(m_program);
    glUniform2i(m_uOrigin, x, y);
    // With height 600, the fragment in the lowest row has at.y 0 and reads texel row 599, the
    // picture's bottom.
    glUniform1i(m_uTop, height - 1);
    glBindVertexArray(m_vao);
    glViewport(x, y, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    return true;
}

void GlWindowPresenter::Delete()
{
    glDeleteProgram(m_program);
    glDeleteVertexArrays(1, &m_vao);
    m_program = m_vao = 0;
    m_refused = false;
}

} // namespace Host::Gpu
