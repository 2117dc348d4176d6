// The CPU side of the renderer: primitive meshes and text layout (no GL needed).
#include <gtest/gtest.h>

#include "engine/gl/Font.h"
#include "engine/gl/Primitives.h"
#include "engine/render/MeshRenderer.h"

namespace {

using namespace engine;
using gl::PrimitiveType;

// Pairs the mesh builder's name for a shape with the scene side's, so the bounds stated by one can
// be checked against the vertices made by the other.
struct PrimitiveCase {
    PrimitiveType type;
    PrimitiveMesh mesh;  // the render data's name for the same shape
    // Picks the facing check: a closed shape is tested against the direction out from its centre,
    // an open one against a fixed axis.
    bool closed;
};

const PrimitiveCase kPrimitives[] = {
    {PrimitiveType::Cube, PrimitiveMesh::Cube, true},
    {PrimitiveType::Sphere, PrimitiveMesh::Sphere, true},
    {PrimitiveType::Capsule, PrimitiveMesh::Capsule, true},
    {PrimitiveType::Cylinder, PrimitiveMesh::Cylinder, true},
    {PrimitiveType::Plane, PrimitiveMesh::Plane, false},
    {PrimitiveType::Quad, PrimitiveMesh::Quad, false},
};

TEST(Primitives, MatchTheDocumentedSizesAndFaceOutwardsAtEveryDetail) {
    for (const PrimitiveCase& c : kPrimitives) {
        const Bounds expected = PrimitiveBounds(c.mesh);
        // The top level is included, so levels 0 to kMaxDetail must all keep the same bounds
        // within 0.0001.
        for (int detail = 0; detail <= gl::kMaxDetail; ++detail) {
            SCOPED_TRACE(testing::Message()
                         << "primitive " << static_cast<int>(c.type) << " detail " << detail);
            const gl::MeshData m = gl::MakePrimitive(c.type, detail);
            ASSERT_FALSE(m.indices.empty());
            ASSERT_EQ(m.indices.size() % 3, 0u);
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(m.boundsMin[a], expected.min[a], 1e-4f);
                EXPECT_NEAR(m.boundsMax[a], expected.max[a], 1e-4f);
            }
            // Front faces wind clockwise seen from outside: in the left-handed frame the plain
            // cross product of the edges points away from the centre (closed shapes) or along
            // the documented facing (planes face +Y, quads -Z).
            const Vector3 facing = c.type == PrimitiveType::Plane ? Vector3(0, 1, 0) : Vector3(0, 0, -1);
            for (std::size_t i = 0; i < m.indices.size(); i += 3) {
                const Vector3 a = m.vertices[m.indices[i]].position;
                const Vector3 b = m.vertices[m.indices[i + 1]].position;
                const Vector3 d = m.vertices[m.indices[i + 2]].position;
                const Vector3 n = glm::cross(b - a, d - a);
                // The mean of the corners serves as the outward direction, which holds only for
                // convex shapes around the origin. The comparison below is strict, so a triangle
                // without area, whose cross product is zero, fails as well.
                const Vector3 out = c.closed ? (a + b + d) / 3.0f : facing;
                ASSERT_GT(glm::dot(n, out), 0.0f) << "triangle " << i / 3 << " faces inwards";
            }
        }
        // Fewer vertices at higher detail levels (the crowd's far bones).
        if (c.closed && c.type != PrimitiveType::Cube) {
            // Compares the two ends of the range only; levels between them may share a vertex
            // count.
            EXPECT_LT(gl::MakePrimitive(c.type, gl::kMaxDetail).vertices.size(),
                      gl::MakePrimitive(c.type, 0).vertices.size());
        }
    }
}

TEST(Primitives, NamesFromSceneData) {
    // Left unset, so it is read only after a call that returned true.
    gl::PrimitiveType t;
    EXPECT_TRUE(gl::PrimitiveFromName("Capsule", t));
    EXPECT_EQ(t, PrimitiveType::Capsule);
    // A lower-case first letter is accepted too, while an unknown name is refused through the
    // return value.
    EXPECT_TRUE(gl::PrimitiveFromName("cube", t));
    EXPECT_EQ(t, PrimitiveType::Cube);
    EXPECT_FALSE(gl::PrimitiveFromName("Torus", t));
}

class FontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test gets its own fixture and so loads the font again; a skip here keeps the test
        // body from running.
        if (!font.Load(gl::kDefaultFontPath))
            GTEST_SKIP() << "the DejaVu font is not installed (fonts-dejavu-core)";
    }
    gl::FontAtlas font;
};

TEST_F(FontTest, AlignsTextInItsBox) {
    gl::TextLayoutSettings s;
    s.fontSize = 40;
    s.boxSize = {300, 100};
    struct Case {
        gl::HAlign h;
        gl::VAlign v;
    };
    // Three pairs are enough to use each horizontal and each vertical alignment once.
    for (Case c : {Case{gl::HAlign::Left, gl::VAlign::Top}, Case{gl::HAlign::Center, gl::VAlign::Middle},
                   Case{gl::HAlign::Right, gl::VAlign::Bottom}}) {
        s.hAlign = c.h;
        s.vAlign = c.v;
        const gl::TextLayoutResult r = font.Layout("LEVEL 12", s);
        ASSERT_EQ(r.glyphs.size(), 7u);  // the space has no quad
        const float width = r.boundsMax.x - r.boundsMin.x, height = r.boundsMax.y - r.boundsMin.y;
        EXPECT_GT(width, 100.0f);
        EXPECT_NEAR(height, 40.0f, 8.0f);
        // The expected edges follow from the measured size: text 160 wide in the 300 box starts at
        // 0, 70 or 140.
        const float left = c.h == gl::HAlign::Left     ? 0
                           : c.h == gl::HAlign::Center ? (300 - width) / 2
                                                       : 300 - width;
        // Y grows upwards from the bottom of the box, so text aligned to the top has the largest
        // lower edge.
        const float bottom = c.v == gl::VAlign::Bottom   ? 0
                             : c.v == gl::VAlign::Middle ? (100 - height) / 2
                                                         : 100 - height;
        EXPECT_NEAR(r.boundsMin.x, left, 0.01f);
        EXPECT_NEAR(r.boundsMin.y, bottom, 0.01f);
        for (const gl::GlyphQuad& g : r.glyphs) {
            // Quads may reach slightly past the text bounds, by up to 4 sideways and 1 up or down.
            EXPECT_GE(g.min.x, r.boundsMin.x - 4);
            EXPECT_LE(g.max.x, r.boundsMax.x + 4);
            EXPECT_GE(g.min.y, r.boundsMin.y - 1);
            EXPECT_LE(g.max.y, r.boundsMax.y + 1);
        }
    }
}

TEST_F(FontTest, WrapsAtSpacesAndBreaksAtNewlines) {
    gl::TextLayoutSettings s;
    s.fontSize = 20;
    s.hAlign = gl::HAlign::Left;
    s.vAlign = gl::VAlign::Top;
    const float oneLine = font.Measure("TAP TO PLAY", 20).y;
    // Two units wider than the first two words, so these fit on a line and PLAY has to move to the
    // next.
    s.boxSize = {font.Measure("TAP TO", 20).x + 2, 200};
    s.wrap = true;
    const gl::TextLayoutResult wrapped = font.Layout("TAP TO PLAY", s);
    // Two lines plus 3.4, give or take 10. With a line height of 20 that accepts 33.4 to 53.4,
    // which rules out both one line and three.
    EXPECT_NEAR(wrapped.boundsMax.y - wrapped.boundsMin.y, oneLine * 2 + 20 * 0.17f, 20 * 0.5f);
    EXPECT_LE(wrapped.boundsMax.x, s.boxSize.x);
    s.wrap = false;
    // The same box without wrapping: the line runs on past the right edge instead of being broken
    // or cut.
    EXPECT_GT(font.Layout("TAP TO PLAY", s).boundsMax.x, s.boxSize.x);
    EXPECT_GT(font.Measure("a\nb", 20).y, oneLine * 1.8f);
}

TEST_F(FontTest, GateSignsHaveTheirOwnGlyphsAndBadBytesAreReplaced) {
    gl::TextLayoutSettings s;
    const auto times = font.Layout("\xC3\x97", s);  // ×
    const auto question = font.Layout("?", s);
    ASSERT_EQ(times.glyphs.size(), 1u);
    ASSERT_EQ(question.glyphs.size(), 1u);
    // Different atlas positions show that the sign has a glyph of its own and did not fall back to
    // the question mark.
    EXPECT_NE(times.glyphs[0].uvMin, question.glyphs[0].uvMin);
    // 0xC3 announces a two-byte sequence, but the text ends there, so the lone byte becomes one
    // replacement character.
    EXPECT_EQ(gl::DecodeUtf8("a\xC3"), (std::vector<std::uint32_t>{'a', 0xFFFD}));
    // The literal is split because a hex escape takes in every hex digit that follows, and the 1
    // would become part of it. The three bytes carry the bits 0x2, 0x08 and 0x12, which join to
    // 0x2212.
    EXPECT_EQ(gl::DecodeUtf8("\xE2\x88\x92"
                             "1"),
              (std::vector<std::uint32_t>{0x2212, '1'}));
    // A bracket cannot continue a sequence: only the lead byte is replaced, and the bracket is
    // decoded again as a character of its own.
    EXPECT_EQ(gl::DecodeUtf8("\xC3(x"), (std::vector<std::uint32_t>{0xFFFD, '(', 'x'}));
}

}  // namespace
