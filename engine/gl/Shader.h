#pragma once
/// Shader programs. Sources are written in the subset that GLSL 3.30 core and GLSL ES 3.00 share
/// (in/out, explicit attribute locations, one colour output, texture(), sampler2DShadow); the
/// header line and the precision statements are prepended to suit the live context.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::gl {

class ShaderProgram {
  public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    /// Compiles and links; false with the compiler's log (and an error line) on failure.
    bool Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody);
    unsigned Id() const { return program_; }
    /// Location of a uniform, -1 when the program has none by that name (the driver may drop
    /// an unused one).
    int Uniform(const char* name) const;
    void Release();

  private:
    unsigned program_ = 0;
    std::uint64_t context_ = 0;
};

/// The header and precision lines of the live context's shading language.
std::string ShaderPrelude();

}  // namespace engine::gl
