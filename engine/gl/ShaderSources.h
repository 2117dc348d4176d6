#pragma once
/// The renderer's shader bodies (the version header comes from ShaderPrelude). Kept in the subset
/// GLSL 3.30 core and GLSL ES 3.00 share.
namespace engine::gl::shaders {

// Per-instance data of the lit and shadow programs: a model matrix in four columns, a colour and
// parameters (x: receives shadows, y: glossiness, z: emission strength, w: flags, 1 premultiplied
// alpha + 2 unlit).
// The surface model shared by meshes and ray-cast bodies: sky/ground ambient, the shadowed sun, and
// a glossy highlight returned apart so that callers can keep it over a premultiplied fade. Prefixed
// to the fragment shaders that light (see SceneRenderer).
inline constexpr const char* kLighting = R"(
// Only the part of the shadow map that the frame's casters cover is cleared and drawn: outside
// it (x0, y0, x1, y1) nothing casts. A frame that casts nothing into the map draws with the
// programs built with NO_SHADOW_MAP, where no pixel looks it up: a software rasteriser runs the
// look-up of every pixel whether the branch around it is taken or not.
bool InShadowRect(vec3 s, vec4 rect) {
#ifdef NO_SHADOW_MAP
    return false;
#else
    return all(greaterThan(s, vec3(rect.xy, 0.0))) && all(lessThan(s, vec3(rect.zw, 1.0)));
#endif
}
vec3 Lit(vec3 base, vec3 n, vec3 l, vec3 v, float ndl, float shadow, float gloss, float emission, vec3 ambientSky,
         vec3 ambientGround, vec3 lightColor, out vec3 highlight) {
    vec3 ambient = mix(ambientGround, ambientSky, n.y * 0.5 + 0.5);
    vec3 diffuse = base * (ambient + lightColor * (ndl * shadow));
    vec3 h = normalize(l + v);
    float specular = gloss > 0.0 ? pow(max(dot(n, h), 0.0), 4.0 + 60.0 * gloss) * 0.35 * gloss * ndl * shadow : 0.0;
    highlight = lightColor * specular;
    return diffuse + base * emission;
}
)";

inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
out vec3 vNormal;
out vec3 vWorld;
out vec3 vShadow;
out vec4 vColor;
out vec4 vParams;
out vec2 vUV;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Inverse transpose of a rotation-and-scale matrix: the columns divided by their squared
    // lengths (no per-vertex inverse).
    vec3 s2 = vec3(dot(iModel0.xyz, iModel0.xyz), dot(iModel1.xyz, iModel1.xyz), dot(iModel2.xyz, iModel2.xyz));
    vec3 n = normalize(mat3(model) * (aNormal / max(s2, vec3(1e-8))));
    vNormal = n;
    vWorld = world.xyz;
    vec4 ls = uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0);
    vShadow = ls.xyz * 0.5 + 0.5;
    vColor = iColor;
    vParams = iParams;
    vUV = aUV;
    gl_Position = uViewProj * world;
}
)";

// Built with TEXTURED for the states that have a texture: without it no pixel pays for a look-up
// (a software rasteriser runs it under a branch that skips it as well).
inline constexpr const char* kLitFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec3 vShadow;
in vec4 vColor;
in vec4 vParams;
in vec2 vUV;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadowRect;
#ifdef TEXTURED
uniform sampler2D uTexture;
#endif
uniform float uAlphaCutoff;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 base = vColor;
#ifdef TEXTURED
    base *= texture(uTexture, vUV);
#endif
    if (base.a < uAlphaCutoff)
        discard;
    bool premultiply = mod(vParams.w, 2.0) > 0.5;
    if (vParams.w > 1.5) {
        oColor = vec4(premultiply ? base.rgb * base.a : base.rgb, base.a);
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 l = -uLightDir;
    float ndl = max(dot(n, l), 0.0);
    float shadow = 1.0;
    if (uShadowStrength > 0.0 && vParams.x > 0.5 && ndl > 0.0 && InShadowRect(vShadow, uShadowRect))
        shadow = 1.0 - uShadowStrength * (1.0 - texture(uShadowMap, vShadow));
    vec3 highlight;
    vec3 rgb = Lit(base.rgb, n, l, normalize(uCameraPos - vWorld), ndl, shadow, vParams.y, vParams.z, uAmbientSky,
                   uAmbientGround, uLightColor, highlight);
    if (premultiply)
        rgb *= base.a;  // premultiplied: the highlight stays while the surface fades
    oColor = vec4(rgb + highlight, base.a);
}
)";

inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

inline constexpr const char* kShadowFragment = R"(
layout(location = 0) out vec4 oColor;
void main() {
    oColor = vec4(1.0);
}
)";

// Unlit flat colour, per instance (the bare baseline of the benchmark, debug shapes).
inline constexpr const char* kFlatVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = vec4(iColor.rgb * (0.75 + 0.25 * aNormal.y), iColor.a);
    gl_Position = uViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

inline constexpr const char* kFlatFragment = R"(
in vec4 vColor;
layout(location = 0) out vec4 oColor;
void main() {
    oColor = vColor;
}
)";

// A gradient sky behind everything: one triangle over the screen at the far plane. Its corners'
// w is 1, so its direction is interpolated without perspective (the same values, a step less a
// pixel: the sky covers most of a frame).
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;
LINEAR out vec3 vDir;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
    vDir = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
LINEAR in vec3 vDir;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
layout(location = 0) out vec4 oColor;
void main() {
    float y = normalize(vDir).y;
    vec3 c = y > 0.0 ? mix(uSkyHorizon, uSkyTop, pow(y, 0.6)) : mix(uSkyHorizon, uSkyGround, pow(-y, 0.4));
    oColor = vec4(c, 1.0);
}
)";

// Camera-facing particles: a unit quad per instance (centre, size, rotation, colour).
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCentreSize;
layout(location = 2) in vec4 iColor;
layout(location = 3) in float iRotation;
layout(location = 4) in vec4 iStretch;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
uniform vec3 uCameraForward;
out vec4 vColor;
out vec2 vLocal;
void main() {
    float c = cos(iRotation), s = sin(iRotation);
    vec2 r = vec2(aCorner.x * c - aCorner.y * s, aCorner.x * s + aCorner.y * c) * iCentreSize.w;
    vec3 world = iCentreSize.xyz + uCameraRight * r.x + uCameraUp * r.y;
    if (iStretch.w > 0.5) {
        // A streak along the velocity, as wide as the particle, facing the camera as far as
        // its direction lets it.
        float hw = iCentreSize.w;
        vec3 along = iStretch.xyz;
        float len = length(along);
        vec3 dir = len > 1e-5 ? along / len : uCameraRight;
        vec3 side = cross(dir, uCameraForward);
        side = length(side) > 1e-4 ? normalize(side) : uCameraUp;
        world = iCentreSize.xyz + dir * ((len + hw) * 2.0 * aCorner.x) + side * (hw * 2.0 * aCorner.y);
    }
    vColor = iColor;
    vLocal = aCorner * 2.0;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec4 vColor;
in vec2 vLocal;
layout(location = 0) out vec4 oColor;
void main() {
    // A soft round sprite; no texture needed.
    float d = dot(vLocal, vLocal);
    if (d > 1.0)
        discard;
    float a = vColor.a * (1.0 - d * d);
    oColor = vec4(vColor.rgb * a, a);
}
)";

// UI and text: position, atlas coordinates and colour per vertex; the atlas's red channel is
// coverage (text), or a colour texture for images with a sprite.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float uCoverage;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 t = texture(uTexture, vUV);
    vec4 c = uCoverage > 0.5 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
    oColor = vec4(c.rgb * c.a, c.a);
}
)";

}  // namespace engine::gl::shaders

namespace engine::gl::shaders {

// Bodies drawn part by part, each part as one screen rectangle around its box: the fragment
// shader casts the pixel's view ray against that one part (capsule, sphere, box or cylinder; one
// program per shape, chosen by SHAPE) and writes the hit's colour and depth, so a crowd costs two
// triangles a part instead of hundreds and a pixel tests a single shape. The rays come from the
// vertex stage: on a rectangle at one depth the points where a pixel's ray meets the near and the
// far plane are affine in the pixel's position (for perspective and orthographic views alike), and
// so is everything derived from them linearly (the ray in the part's frame, the clip depth's parts,
// the shadow map's coordinates), which plain interpolation then gives exactly. Compiled three
// times: lit for the view; with FAR_BODY for distant bodies, whose rectangles lie at their part's
// nearest depth instead of writing each pixel's (a shader that writes depth runs on every pixel
// before the depth test can reject it) and which take one shadow look-up a part; and with
// SHADOW_PASS (depth only, pushed a little away from the light) for the shadow map.
// Every corner's w is 1, so the inputs that vary are declared LINEAR: interpolated without the
// perspective division, which changes no value and spares the rasteriser a step per pixel.
inline constexpr const char* kBodyVertex = R"(
layout(location = 0) in vec2 aNdc;
layout(location = 1) in vec3 iSun;
layout(location = 2) in vec4 iRow0;
layout(location = 3) in vec4 iRow1;
layout(location = 4) in vec4 iRow2;
layout(location = 5) in vec4 iColor;
layout(location = 6) in vec4 iParams;
layout(location = 7) in float iDepth;
uniform mat4 uInvViewProj;
LINEAR out vec3 vLo;
LINEAR out vec3 vLd;
LINEAR out vec4 vClip;
#ifndef SHADOW_PASS
uniform mat4 uLightViewProj;
LINEAR out vec3 vDir;
#ifdef FAR_BODY
uniform float uShadowStrength;
uniform vec4 uShadowRect;
uniform sampler2DShadow uShadowMap;
flat out float vSun;
#else
LINEAR out vec3 vShadowA;
LINEAR out vec3 vShadowB;
#endif
flat out vec3 vN0;
flat out vec3 vN1;
flat out vec3 vN2;
flat out vec4 vColor;
flat out vec4 vParams;
#endif
void main() {
    vec2 ndc = aNdc;
    vec4 a4 = uInvViewProj * vec4(ndc, -1.0, 1.0);
    vec4 b4 = uInvViewProj * vec4(ndc, 1.0, 1.0);
    vec3 a = a4.xyz / a4.w;
    vec3 d = b4.xyz / b4.w - a;
    vLo = vec3(dot(iRow0.xyz, a) + iRow0.w, dot(iRow1.xyz, a) + iRow1.w, dot(iRow2.xyz, a) + iRow2.w);
    vLd = vec3(dot(iRow0.xyz, d), dot(iRow1.xyz, d), dot(iRow2.xyz, d));
    // Clip z and w where the ray leaves the near plane and where it reaches the far one.
    vClip = vec4(-1.0, 1.0, 1.0, 1.0) / vec4(a4.w, a4.w, b4.w, b4.w);
#ifndef SHADOW_PASS
    vDir = d;
#ifdef FAR_BODY
    // A few pixels of a distant part share one look-up, at its sunward side.
    vec3 sc = (uLightViewProj * vec4(iSun, 1.0)).xyz * 0.5 + 0.5;
    vSun = 1.0;
#ifndef NO_SHADOW_MAP
    if (uShadowStrength > 0.0 && iParams.x > 0.5 && all(greaterThan(sc, vec3(uShadowRect.xy, 0.0))) &&
        all(lessThan(sc, vec3(uShadowRect.zw, 1.0))))
        vSun = 1.0 - uShadowStrength * (1.0 - textureLod(uShadowMap, sc, 0.0));
#endif
#else
    vShadowA = (uLightViewProj * vec4(a, 1.0)).xyz * 0.5 + 0.5;
    vShadowB = (uLightViewProj * vec4(a + d, 1.0)).xyz * 0.5 + 0.5;
#endif
    vN0 = iRow0.xyz;
    vN1 = iRow1.xyz;
    vN2 = iRow2.xyz;
    vColor = iColor;
    vParams = iParams;
#endif
#ifdef FAR_BODY
    gl_Position = vec4(ndc, iDepth, 1.0);
#else
    gl_Position = vec4(ndc, 0.0, 1.0);
#endif
}
)";

inline constexpr const char* kBodyFragment = R"(
LINEAR in vec3 vLo;
LINEAR in vec3 vLd;
LINEAR in vec4 vClip;
uniform float uDepthBias;
#ifndef SHADOW_PASS
LINEAR in vec3 vDir;
#ifdef FAR_BODY
flat in float vSun;
#else
LINEAR in vec3 vShadowA;
LINEAR in vec3 vShadowB;
#endif
flat in vec3 vN0;
flat in vec3 vN1;
flat in vec3 vN2;
flat in vec4 vColor;
flat in vec4 vParams;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadowRect;
layout(location = 0) out vec4 oColor;
#endif

// Ray (o, d) with |d| = 1 against the unit shapes of the primitive meshes; returns t (< 0 for a
// miss) and the local normal.
float Sphere(vec3 o, vec3 d, out vec3 n) {
    float b = dot(o, d);
    float h = b * b - (dot(o, o) - 0.25);
    if (h < 0.0)
        return -1.0;
    float t = -b - sqrt(h);
    n = o + d * t;
    return t;
}

float Capsule(vec3 o, vec3 d, out vec3 n) {
    // Segment from (0, -0.5, 0) to (0, 0.5, 0), radius 0.5.
    vec3 oa = o - vec3(0.0, -0.5, 0.0);
    float bard = d.y;
    float baoa = oa.y;
    float a = 1.0 - bard * bard;
    float b = dot(d, oa) - baoa * bard;
    float c = dot(oa, oa) - baoa * baoa - 0.25;
    float h = b * b - a * c;
    if (h < 0.0)
        return -1.0;
    float t = a > 1e-6 ? (-b - sqrt(h)) / a : -1.0;
    float y = baoa + t * bard;
    if (a > 1e-6 && y > 0.0 && y < 1.0) {
        vec3 p = o + d * t;
        n = vec3(p.x, 0.0, p.z);
        return t;
    }
    vec3 oc = y <= 0.0 ? oa : o - vec3(0.0, 0.5, 0.0);
    b = dot(d, oc);
    c = dot(oc, oc) - 0.25;
    h = b * b - c;
    if (h < 0.0)
        return -1.0;
    t = -b - sqrt(h);
    n = oc + d * t;
    return t;
}

float Box(vec3 o, vec3 d, out vec3 n) {
    vec3 m = 1.0 / (abs(d) + 1e-8) * sign(d + 1e-12);
    vec3 k = abs(m) * 0.5;
    vec3 t1 = -m * o - k;
    vec3 t2 = -m * o + k;
    float tn = max(max(t1.x, t1.y), t1.z);
    float tf = min(min(t2.x, t2.y), t2.z);
    if (tn > tf || tf < 0.0)
        return -1.0;
    n = -sign(d) * step(t1.yzx, t1.xyz) * step(t1.zxy, t1.xyz);
    return tn;
}

float Cylinder(vec3 o, vec3 d, out vec3 n) {
    // Axis from (0, -1, 0) to (0, 1, 0), radius 0.5.
    vec3 oc = o - vec3(0.0, -1.0, 0.0);
    float bard = d.y * 2.0;
    float baoc = oc.y * 2.0;
    float k2 = 4.0 - bard * bard;
    float k1 = 4.0 * dot(oc, d) - baoc * bard;
    float k0 = 4.0 * dot(oc, oc) - baoc * baoc - 0.25 * 4.0;
    float h = k1 * k1 - k2 * k0;
    if (h < 0.0)
        return -1.0;
    h = sqrt(h);
    float t = k2 > 1e-6 ? (-k1 - h) / k2 : -1.0;
    float y = baoc + t * bard;
    if (k2 > 1e-6 && y > 0.0 && y < 4.0) {
        vec3 p = o + d * t;
        n = vec3(p.x, 0.0, p.z);
        return t;
    }
    if (abs(bard) < 1e-6)
        return -1.0;
    t = ((y < 0.0 ? 0.0 : 4.0) - baoc) / bard;
    if (abs(k1 + k2 * t) >= h)
        return -1.0;
    n = vec3(0.0, sign(y), 0.0);
    return t;
}

void main() {
    float len = length(vLd);
    vec3 n;
#if SHAPE == 0
    float t = Capsule(vLo, vLd / len, n);
#elif SHAPE == 1
    float t = Sphere(vLo, vLd / len, n);
#elif SHAPE == 2
    float t = Box(vLo, vLd / len, n);
#else
    float t = Cylinder(vLo, vLd / len, n);
#endif
    if (t < 0.0)
        discard;
    t /= len;
#ifndef FAR_BODY
    vec2 clip = mix(vClip.xy, vClip.zw, t);
    gl_FragDepth = clamp(clip.x / clip.y * 0.5 + 0.5 + uDepthBias, 0.0, 1.0);
#endif
#ifndef SHADOW_PASS
    vec4 base = vColor;
    if (vParams.w > 1.5) {
        oColor = base;
        return;
    }
    vec3 nrm = normalize(vN0 * n.x + vN1 * n.y + vN2 * n.z);
    vec3 l = -uLightDir;
    float ndl = max(dot(nrm, l), 0.0);
#ifdef FAR_BODY
    float shadow = vSun;
#else
    float shadow = 1.0;
    if (uShadowStrength > 0.0 && vParams.x > 0.5 && ndl > 0.0) {
        vec3 sc = mix(vShadowA, vShadowB, t) + mat3(uLightViewProj) * (nrm * (uNormalOffset * 0.5));
        if (InShadowRect(sc, uShadowRect))
            shadow = 1.0 - uShadowStrength * (1.0 - texture(uShadowMap, sc));
    }
#endif
#ifdef FAR_BODY
    // A few pixels tall, a body shows no highlight: ambient and the shadowed sun.
    vec3 ambient = mix(uAmbientGround, uAmbientSky, nrm.y * 0.5 + 0.5);
    oColor = vec4(base.rgb * (ambient + uLightColor * (ndl * shadow) + vParams.z), 1.0);
#else
    vec3 highlight;
    vec3 rgb = Lit(base.rgb, nrm, l, -normalize(vDir), ndl, shadow, vParams.y, vParams.z, uAmbientSky,
                   uAmbientGround, uLightColor, highlight);
    oColor = vec4(rgb + highlight, 1.0);
#endif
#endif
}
)";

// The shadows of small, distant bodies, drawn in the view pass rather than into the shadow map:
// each is the body's capsule projected along the light onto the ground at its feet, a stadium of
// two ellipses. Its corners carry their place in a frame where the ellipses are circles (along the
// light squeezed by its steepness), so that a pixel is inside when it lies within the radius of
// the projected axis. The blend multiplies what is there by the darkening a shadow brings an
// upward-facing surface, and where the shadow map already shades the ground it brings none.
inline constexpr const char* kBlobVertex = R"(
layout(location = 0) in vec3 aWorld;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec3 aAxis;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
// The eye's position (w 1), or for an orthographic view its backward direction (w 0).
uniform vec4 uEye;
out vec2 vLocal;
out vec3 vShadow;
flat out vec3 vAxis;
void main() {
    vLocal = aLocal;
    vAxis = aAxis;
    vShadow = (uLightViewProj * vec4(aWorld, 1.0)).xyz * 0.5 + 0.5;
    // A little toward the eye along the pixel's own ray (a foot that dips into the road keeps its
    // shadow over it); the screen position stays.
    vec3 toward = uEye.w > 0.5 ? (uEye.xyz - aWorld) * 0.005 : uEye.xyz * 0.05;
    gl_Position = uViewProj * vec4(aWorld + toward, 1.0);
}
)";

inline constexpr const char* kBlobFragment = R"(
in vec2 vLocal;
in vec3 vShadow;
flat in vec3 vAxis;
uniform vec3 uAmbient;
uniform vec3 uSun;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadowRect;
layout(location = 0) out vec4 oColor;
void main() {
    vec2 axis = vAxis.xy;
    float along = clamp(dot(vLocal, axis) / max(dot(axis, axis), 1e-12), 0.0, 1.0);
    vec2 off = vLocal - axis * along;
    if (dot(off, off) > vAxis.z * vAxis.z)
        discard;
    float sun = 1.0;
    if (InShadowRect(vShadow, uShadowRect))
        sun = 1.0 - uShadowStrength * (1.0 - texture(uShadowMap, vShadow));
    vec3 lit = uAmbient + uSun * sun;
    vec3 dark = uAmbient + uSun * (1.0 - uShadowStrength);
    oColor = vec4(dark / max(lit, vec3(1e-4)), 1.0);
}
)";

}  // namespace engine::gl::shaders
