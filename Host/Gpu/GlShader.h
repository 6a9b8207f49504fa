#pragma once
// Compiling the device's shaders.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <initializer_list>
#include <string>

namespace Host::Gpu {

// The shader of that kind made of the sources in turn; 0, with the driver's log in error, when it
// does not compile.
GLuint CompileShader(GLenum kind, std::initializer_list<const char*> sources, std::string& error);
// The program linked of the two shaders, which it leaves attached to nothing; 0, with the driver's
// log in error, when it does not link.
GLuint LinkProgram(GLuint vertexShader, GLuint fragmentShader, std::string& error);

} // namespace Host::Gpu
