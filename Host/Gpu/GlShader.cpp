/*
 * Compiles shaders and links them into programs, each function returning 0 with the driver's log
 * in error when it fails, and leaving error untouched when it succeeds.
 */
#include "Host/Gpu/GlShader.h"

namespace Host::Gpu {

GLuint CompileShader(GLenum kind, std::initializer_list<const char*> sources, std::string& error)
{
    GLuint shader = glCreateShader(kind);
    // The pieces are joined in order as one source; null lengths mean each must end in a null
    // character.
    glShaderSource(shader, GLsizei(sources.size()), sources.begin(), nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram(GLuint vertexShader, GLuint fragmentShader, std::string& error)
{
    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // Linking is done with the shaders; once detached, they are not kept alive by the program when
    // their owner deletes them.
    glDetachShader(program, vertexShader);
    glDetachShader(program, fragmentShader);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("the shader program does not link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace Host::Gpu
