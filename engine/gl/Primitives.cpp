/*
 * Builds the vertex and index lists of the built-in shapes in plain memory. MakePrimitive turns a
 * detail level into segment and ring counts, then fills a Builder: flat shapes go through Face,
 * round ones through a profile that Lathe sweeps about Y, and cylinder caps through Disc. Their
 * triangles all end in Triangle, which settles the winding from the vertex normals, so vertices
 * must be added before the triangles that use them. Bounds are computed last, over the finished
 * vertices.
 */
#include "engine/gl/Primitives.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace engine::gl {
namespace {

constexpr float kPi = 3.14159265358979323846f;

struct Builder {
    MeshData mesh;

    // Indices are 16 bits wide, so a mesh must stay within 65536 vertices; the largest here, the
    // full capsule, has 18 rings of 25, or 450.
    std::uint16_t Vertex(const Vector3& p, const Vector3& n, const Vector2& uv) {
        mesh.vertices.push_back({p, n, uv});
        return static_cast<std::uint16_t>(mesh.vertices.size() - 1);
    }

    // Adds a triangle wound clockwise as seen from the side its vertex normals face: in a
    // left-handed frame the plain cross product of the edges then points outwards. Zero-area
    // triangles (at the poles of a lathe) are left out.
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        const Vector3& pa = mesh.vertices[a].position;
        const Vector3& pb = mesh.vertices[b].position;
        const Vector3& pc = mesh.vertices[c].position;
        Vector3 face = glm::cross(pb - pa, pc - pa);
        // Compares the squared length of the cross product. A small threshold rather than zero is
        // needed because the cosine at a pole comes out as a tiny float, not exactly 0.
        if (glm::dot(face, face) < 1e-14f)
            return;
        // Only the sign of the dot product matters, so the sum is not normalised.
        Vector3 n = mesh.vertices[a].normal + mesh.vertices[b].normal + mesh.vertices[c].normal;
        // Callers may pass corners in either order. The Quad primitive's corners 0, 1, 2 give a
        // cross product along +Z against a normal of -Z, so they are stored as 0, 2, 1.
        if (glm::dot(face, n) < 0)
            std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }

    // Corners must run around the outline, since a-c is the shared diagonal. At a pole two corners
    // coincide and just one of the two triangles is kept.
    void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // A flat rectangle centred at c, spanned by the half-extents u and v, facing n.
    void Face(const Vector3& c, const Vector3& u, const Vector3& v, const Vector3& n) {
        // Each face gets four vertices of its own, so neighbouring cube faces keep separate
        // normals and hard edges.
        auto a = Vertex(c - u - v, n, {0, 0});
        auto b = Vertex(c + u - v, n, {1, 0});
        auto d = Vertex(c + u + v, n, {1, 1});
        auto e = Vertex(c - u + v, n, {0, 1});
        Quad(a, b, d, e);
    }

    // One ring of a lathe. The normal's radial and Y parts should form a unit vector, as Lathe
    // turns it about Y without normalising it.
    struct ProfilePoint {
        float radius, y, normalRadial, normalY, v;
    };

    // A surface of revolution about Y through the profile points (bottom to top).
    void Lathe(const std::vector<ProfilePoint>& profile, int segments) {
        const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
        const int ring = segments + 1;  // the seam is doubled so that u runs 0..1
        for (const ProfilePoint& p : profile) {
            for (int s = 0; s <= segments; ++s) {
                float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
                float sx = std::sin(a), cz = std::cos(a);
                Vertex({p.radius * sx, p.y, p.radius * cz},
                       {p.normalRadial * sx, p.normalY, p.normalRadial * cz},
                       {static_cast<float>(s) / static_cast<float>(segments), p.v});
            }
        }
        // Written as r + 1 so that an empty profile does not wrap the unsigned size.
        for (std::size_t r = 0; r + 1 < profile.size(); ++r) {
            for (int s = 0; s < segments; ++s) {
                // With 24 segments a ring holds 25 vertices: r = 2, s = 3 gives base + 53, and the
                // vertex above it is base + 78.
                auto i0 = static_cast<std::uint16_t>(base + r * ring + s);
                auto i1 = static_cast<std::uint16_t>(i0 + 1);
                auto j0 = static_cast<std::uint16_t>(i0 + ring);
                auto j1 = static_cast<std::uint16_t>(j0 + 1);
                Quad(i0, i1, j1, j0);
            }
        }
    }

    // A flat disc at height y facing up (ny = 1) or down (ny = -1).
    void Disc(float radius, float y, float ny, int segments) {
        // The disc shares no vertices with the cylinder's wall, whose normals point sideways;
        // sharing would smooth the rim.
        auto centre = Vertex({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
        std::vector<std::uint16_t> rim;
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            rim.push_back(Vertex({radius * std::sin(a), y, radius * std::cos(a)}, {0, ny, 0},
                                 {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}));
        }
        for (int s = 0; s < segments; ++s)
            Triangle(centre, rim[s], rim[s + 1]);
    }
};

struct Detail {
    int segments, rings;
};

Detail DetailOf(int detail) {
    // Levels outside the range take the nearest one, so the default case serves kMaxDetail.
    switch (std::clamp(detail, 0, kMaxDetail)) {
        case 0:
            return {24, 16};
        case 1:
            return {12, 8};
        case 2:
            return {8, 4};
        default:
            return {8, 2};  // segments in fours, so the shape still reaches its documented size
    }
}

// Points of a half circle of radius 0.5 from angle a0 to a1 (radians from the equator), around
// height y0.
void Arc(std::vector<Builder::ProfilePoint>& out, float y0, float a0, float a1, int steps, float v0,
         float v1) {
    // Both ends are included, giving steps + 1 points; steps must be above zero because it
    // divides.
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        float a = a0 + (a1 - a0) * t;
        out.push_back(
            {0.5f * std::cos(a), y0 + 0.5f * std::sin(a), std::cos(a), std::sin(a), v0 + (v1 - v0) * t});
    }
}

}  // namespace

void MeshData::ComputeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vector3(0);
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
    // does not reach it.
    boundsMin = boundsMax = vertices[0].position;
    for (const MeshVertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

MeshData MakePrimitive(PrimitiveType type, int detail) {
    Builder b;
    const Detail d = DetailOf(detail);
    switch (type) {
        case PrimitiveType::Cube: {
            const float h = 0.5f;
            b.Face({h, 0, 0}, {0, 0, h}, {0, h, 0}, {1, 0, 0});
            b.Face({-h, 0, 0}, {0, 0, -h}, {0, h, 0}, {-1, 0, 0});
            b.Face({0, h, 0}, {h, 0, 0}, {0, 0, h}, {0, 1, 0});
            b.Face({0, -h, 0}, {h, 0, 0}, {0, 0, -h}, {0, -1, 0});
            b.Face({0, 0, h}, {-h, 0, 0}, {0, h, 0}, {0, 0, 1});
            b.Face({0, 0, -h}, {h, 0, 0}, {0, h, 0}, {0, 0, -1});
            break;
        }
        case PrimitiveType::Sphere: {
            std::vector<Builder::ProfilePoint> p;
            Arc(p, 0, -kPi / 2, kPi / 2, d.rings, 0, 1);
            b.Lathe(p, d.segments);
            break;
        }
        case PrimitiveType::Capsule: {
            std::vector<Builder::ProfilePoint> p;
            // Level 3 has 2 rings, which would leave one step per cap, a plain cone; the minimum
            // of two keeps some roundness.
            const int half = std::max(2, d.rings / 2);
            Arc(p, -0.5f, -kPi / 2, 0, half, 0, 0.25f);
            // No points are needed for the straight wall: Lathe joins the last ring of the lower
            // cap (y -0.5, v 0.25) to the first of this one (y 0.5, v 0.75), both with horizontal
            // normals.
            Arc(p, 0.5f, 0, kPi / 2, half, 0.75f, 1);
            b.Lathe(p, d.segments);
            break;
        }
        case PrimitiveType::Cylinder: {
            b.Lathe({{0.5f, -1, 1, 0, 0}, {0.5f, 1, 1, 0, 1}}, d.segments);
            b.Disc(0.5f, 1, 1, d.segments);
            b.Disc(0.5f, -1, -1, d.segments);
            break;
        }
        case PrimitiveType::Plane:
            b.Face({0, 0, 0}, {5, 0, 0}, {0, 0, 5}, {0, 1, 0});
            break;
        case PrimitiveType::Quad:
            b.Face({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
            break;
        // Not a shape: the mesh stays empty and its bounds become zero.
        case PrimitiveType::Count:
            break;
    }
    b.mesh.ComputeBounds();
    // A member of a local is not moved implicitly, so without std::move the vectors would be
    // copied.
    return std::move(b.mesh);
}

bool PrimitiveFromName(std::string_view name, PrimitiveType& out) {
    // Must follow the order of PrimitiveType, because the position found is cast to the enum.
    static constexpr std::string_view kNames[] = {"cube", "sphere", "capsule", "cylinder", "plane", "quad"};
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        if (lower == kNames[i]) {
            out = static_cast<PrimitiveType>(i);
            return true;
        }
    }
    // The caller's value is left untouched when no name matches.
    return false;
}

}  // namespace engine::gl
