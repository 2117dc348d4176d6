#include "engine/gl/Shader.h"

#include "engine/gl/Gl.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/gl/Context.h"

namespace engine::gl {
namespace {

// The info log of a shader or a program, read through the matching pair of GL calls.
template <class GetIv, class GetLog>
std::string InfoLog(GLuint object, GetIv getIv, GetLog getLog) {
    GLint len = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &len);
    // The reported length counts the terminating null, so the text ends in one; an empty log still
    // gets one character.
    std::string text(static_cast<std::size_t>(len > 0 ? len : 1), '\0');
    getLog(object, len, nullptr, text.data());
    return text;
}

GLuint Compile(GLenum kind, const std::string& source, std::string_view name, std::string& log) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        log = std::string(name) + (kind == GL_VERTEX_SHADER ? " (vertex): " : " (fragment): ") +
              InfoLog(s, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

std::string ShaderPrelude() {
    // Shadow samplers have no default precision in either stage of GLSL ES; the vertex stage
    // reads the shadow map too (distant bodies look their shadow up once a part).
    // LINEAR marks inputs that may be interpolated without perspective (GLSL ES has no such
    // qualifier: there they are interpolated as usual, which gives the same values).
    if (LiveContextIsEs())
        return "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n#define LINEAR\n";
    return "#version 330 core\n#define LINEAR noperspective\n";
}

ShaderProgram::~ShaderProgram() {
    Release();
}

bool ShaderProgram::Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody) {
    // The old program goes first, so after a failed build Id() is 0 and Uniform gives -1.
    Release();
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, ShaderPrelude() + std::string(vertexBody), name, log);
    // Skipped when the vertex stage failed, so log keeps that first error.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, ShaderPrelude() + std::string(fragmentBody), name, log) : 0;
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        Log::Errorf("shader {}", log);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Still attached, the shaders are only marked here and go with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        Log::Errorf("shader {} does not link: {}", name, InfoLog(p, glGetProgramiv, glGetProgramInfoLog));
        glDeleteProgram(p);
        return false;
    }
    program_ = p;
    context_ = LiveContextId();
    return true;
}

int ShaderProgram::Uniform(const char* name) const {
    return program_ ? glGetUniformLocation(program_, name) : -1;
}

void ShaderProgram::Release() {
    // In another context the same number may name a different program, so the id is then just
    // forgotten.
    if (program_ && context_ == LiveContextId())
        glDeleteProgram(program_);
    program_ = 0;
    context_ = 0;
}

}  // namespace engine::gl
