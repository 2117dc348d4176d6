#pragma once
/// Primitive meshes built on the CPU (no GL): cube, sphere, capsule, cylinder, plane and quad, in
/// the sizes a scene author expects of the engine's built-in shapes:
/// - cube: 1 x 1 x 1, centred;
/// - sphere: diameter 1, centred;
/// - capsule: height 2 along Y, radius 0.5, centred;
/// - cylinder: height 2 along Y, radius 0.5, centred;
/// - plane: 10 x 10 in XZ, facing +Y;
/// - quad: 1 x 1 in XY, facing -Z (towards a camera that looks along +Z).
/// Triangles wind clockwise seen from outside, the front faces of a left-handed frame.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine::gl {

enum class PrimitiveType : std::uint8_t { Cube, Sphere, Capsule, Cylinder, Plane, Quad, Count };

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;  ///< triangle list
    /// Smallest box that holds every vertex.
    Vector3 boundsMin{0}, boundsMax{0};
    void ComputeBounds();
};

/// Level of detail: 0 is the full shape; higher levels (up to kMaxDetail) have fewer segments (a
/// crowd's bones are small on screen and a software rasteriser pays per vertex).
inline constexpr int kMaxDetail = 3;
MeshData MakePrimitive(PrimitiveType type, int detail = 0);

/// The primitive named as in scene data ("Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad";
/// case-insensitive). Returns false for another name.
bool PrimitiveFromName(std::string_view name, PrimitiveType& out);

}  // namespace engine::gl
