// Frame time of the GL renderer on the machine's GL (Mesa's llvmpipe without a GPU; run with
// LIBGL_ALWAYS_SOFTWARE=1 to force it) at 1280x720: a track with a crowd of running units of
// thirteen bones each, against baselines of the same number of instanced cubes (flat shaded, no
// shadows) drawn in the same run: on their own, and in the same track's frame in the crowd's place.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/Median.h"
#include "engine/animation/ProceduralClips.h"
#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/gl/Context.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/UnitBody.h"

using namespace engine;

namespace {

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kWidth = 1280, kHeight = 720;
// The units' layer, which a camera's culling mask leaves out to draw the track without them.
constexpr int kCrowdLayer = 8;

gl::OffscreenContext* Context() {
    static gl::OffscreenContext* ctx = [] {
        Log::SetEcho(std::getenv("SWL_BENCH_LOG") != nullptr);
        auto* c = new gl::OffscreenContext();
        if (!c->Create(kWidth, kHeight)) {
            std::fprintf(stderr, "no offscreen GL context: %s\n", c->Error().c_str());
            delete c;
            return static_cast<gl::OffscreenContext*>(nullptr);
        }
        std::fprintf(stderr, "GL: %s\n", c->Description().c_str());
        return c;
    }();
    return ctx;
}

struct Unit {
    Transform* bones[kBoneCount];
    Quaternion rest[kBoneCount];
    Vector3 pelvisRest;
    float phase;
};

struct Track {
    std::unique_ptr<World> world;
    std::vector<Unit> units;
    Camera* camera = nullptr;
    std::vector<Matrix4> cubes;  // the baseline's instances: one cube per bone
};

std::unique_ptr<Track> MakeTrack(int count) {
    auto t = std::make_unique<Track>();
    t->world = std::make_unique<World>();
    t->world->NewScene("Bench");
    auto mat = [](const char* n, Color c) { return std::make_shared<Material>(n, c); };
    auto ground = mat("Ground", {0.55f, 0.6f, 0.65f});
    auto blue = mat("Blue", {0.2f, 0.45f, 1.0f});

    GameObject* camGo = GameObject::Create("Main Camera");
    t->camera = camGo->AddComponent<Camera>();
    t->camera->clearFlags = CameraClearFlags::Skybox;
    camGo->GetTransform()->SetPosition({0, 14, -16});
    camGo->GetTransform()->LookAt(Vector3(0, 0, 8));

    for (int i = 0; i < 4; ++i) {
        GameObject* g = GameObject::Create("Road");
        g->GetTransform()->SetPosition({0, 0, i * 20.0f});
        g->GetTransform()->SetLocalScale({1.2f, 1, 2});
        g->AddComponent<MeshFilter>()->mesh = PrimitiveMesh::Plane;
        g->AddComponent<MeshRenderer>()->SetSharedMaterial(ground);
    }

    const int perRow = count <= 100 ? 10 : 25;
    const float spacing = 0.45f;
    for (int i = 0; i < count; ++i) {
        GameObject* u = GameObject::Create("Unit");
        u->SetLayer(kCrowdLayer);
        const int row = i / perRow, col = i % perRow;
        u->GetTransform()->SetPosition({(col - perRow * 0.5f) * spacing, 0, 12.0f - row * spacing});
        u->GetTransform()->SetLocalScale(Vector3(0.6f));
        Unit unit;
        unit.phase = static_cast<float>(i % 7) * 0.09f;
        const std::vector<Transform*> bones = testsupport::BuildUnitBones(u->GetTransform());
        for (int b = 0; b < kBoneCount; ++b) {
            unit.bones[b] = bones[static_cast<std::size_t>(b)];
            unit.rest[b] = unit.bones[b]->GetLocalRotation();
        }
        unit.pelvisRest = testsupport::kUnitBones[0].local;
        testsupport::AddUnitBody(u->GetTransform(), bones, blue);
        t->units.push_back(unit);
    }
    return t;
}

// Poses every unit with the run clip (what the animation system does each frame) and gathers
// the baseline's cubes at the bones' places.
void Pose(Track& t, float time) {
    const ProceduralClip* run = FindClip("unit.run");
    ClipPose pose;
    t.cubes.clear();
    for (Unit& u : t.units) {
        if (run)
            run->sample(std::fmod(time + u.phase, run->length), run->length, pose);
        for (int b = 0; b < kBoneCount; ++b)
            u.bones[b]->SetLocalRotation(u.rest[b] * pose.rotation[static_cast<std::size_t>(b)]);
        u.bones[0]->SetLocalPosition(u.pelvisRest + pose.pelvisOffset);
        for (int b = 0; b < kBoneCount; ++b)
            t.cubes.push_back(u.bones[b]->LocalToWorld() *
                              glm::scale(Matrix4(1), testsupport::kUnitBones[b].size));
    }
}

// The context and a track with the benchmark's crowd; no track (and the benchmark skipped)
// without a GL context.
std::unique_ptr<Track> BenchTrack(benchmark::State& state, gl::OffscreenContext*& ctx) {
    ctx = Context();
    if (!ctx) {
        state.SkipWithError("no offscreen GL context");
        return nullptr;
    }
    auto track = MakeTrack(static_cast<int>(state.range(0)));
    if (std::getenv("SWL_BENCH_NOSHADOW"))
        track->world->GetSystem<gl::SceneRenderer>().Settings().shadowMapSize = 0;
    return track;
}

// The baseline's one cube a unit, at its pelvis.
void UnitCube(const Unit& u, std::vector<Matrix4>& cubes) {
    cubes.push_back(u.bones[0]->LocalToWorld() * glm::scale(Matrix4(1), Vector3(0.35f, 1.0f, 0.3f)));
}

void BM_TrackWithCrowd(benchmark::State& state) {
    gl::OffscreenContext* ctx = nullptr;
    auto track = BenchTrack(state, ctx);
    if (!track)
        return;
    auto& renderer = track->world->GetSystem<gl::SceneRenderer>();
    float time = 0;
    double submit = 0, collect = 0;
    Pose(*track, time);
    renderer.OnRender();  // builds programs and meshes outside the timing
    ctx->Finish();
    for (auto _ : state) {
        state.PauseTiming();
        time += 1.0f / 60.0f;
        Pose(*track, time);
        state.ResumeTiming();
        const double start = ThreadSeconds();
        renderer.OnRender();
        submit += ThreadSeconds() - start;
        collect += renderer.LastFrame().collectMs;
        ctx->Finish();
    }
    // What the render call itself costs this thread (collecting the frame, the GL's vertex stage
    // and set-up), apart from waiting for the rasteriser.
    state.counters["submit_ms"] = benchmark::Counter(submit * 1e3 / static_cast<double>(state.iterations()));
    // Its part before the GL calls: collecting the frame's draws from the scene and uploading them.
    state.counters["collect_ms"] = benchmark::Counter(collect / static_cast<double>(state.iterations()));
    // SWL_BENCH_PNG=prefix keeps the last frame of each crowd to look at, as prefix<units>.png.
    if (const char* png = std::getenv("SWL_BENCH_PNG"))
        ctx->WritePng(std::string(png) + std::to_string(state.range(0)) + ".png");
    const gl::RenderStats& s = renderer.LastFrame();
    state.counters["draws"] = s.drawCalls;
    state.counters["instances"] = static_cast<double>(s.instances);
    state.counters["shadow_instances"] = static_cast<double>(s.shadowInstances);
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["body_pixels"] = static_cast<double>(s.bodyPixels);
    renderer.ReleaseGl();
}

// The bare baseline: instanced unit cubes, flat shaded, no shadows, no sky: one per unit
// (range 1 = 1) or one per bone (range 1 = 13), placed where the units' pelvises or bones are.
void BM_BaselineCubes(benchmark::State& state) {
    gl::OffscreenContext* ctx = nullptr;
    auto track = BenchTrack(state, ctx);
    if (!track)
        return;
    const bool perBone = state.range(1) > 1;
    auto& renderer = track->world->GetSystem<gl::SceneRenderer>();
    std::vector<Matrix4> cubes;
    auto gather = [&] {
        cubes.clear();
        for (std::size_t i = 0; i < track->cubes.size(); ++i) {
            if (perBone)
                cubes.push_back(track->cubes[i]);
            else if (i % kBoneCount == 0)
                UnitCube(track->units[i / kBoneCount], cubes);
        }
    };
    Pose(*track, 0);
    gather();
    const Matrix4 vp = track->camera->ViewProjectionMatrix();
    renderer.DrawBaselineCubes(vp, cubes.data(), static_cast<int>(cubes.size()));
    ctx->Finish();
    float time = 0;
    for (auto _ : state) {
        state.PauseTiming();
        time += 1.0f / 60.0f;
        Pose(*track, time);
        gather();
        state.ResumeTiming();
        renderer.DrawBaselineCubes(vp, cubes.data(), static_cast<int>(cubes.size()));
        ctx->Finish();
    }
    state.counters["instances"] = static_cast<double>(cubes.size());
    renderer.ReleaseGl();
}

// The crowd's frame and two baselines of the same crowd's cubes, drawn in turns in one loop: a
// machine whose speed drifts over seconds (a shared host) shifts every figure of a round alike, so
// the median of the rounds' ratios holds still where the ratio of separate runs' medians does not.
// The baselines: the cubes alone on a cleared screen (cubes_ms), and the same track's frame (road,
// sky, the renderer's passes) with the cubes in the crowd's place (track_cubes_ms): the work the
// game's frame does whatever its crowd looks like. track_ms is that frame without anything in the
// crowd's place. Reports the crowd's frame as the time and the median ratios against both.
void BM_CrowdAgainstCubes(benchmark::State& state) {
    gl::OffscreenContext* ctx = nullptr;
    auto track = BenchTrack(state, ctx);
    if (!track)
        return;
    auto& renderer = track->world->GetSystem<gl::SceneRenderer>();
    std::vector<Matrix4> cubes;
    auto gather = [&] {
        cubes.clear();
        for (const Unit& u : track->units)
            UnitCube(u, cubes);
    };
    const Matrix4 vp = track->camera->ViewProjectionMatrix();
    const int allLayers = track->camera->cullingMask;
    const int withoutCrowd = allLayers & ~(1 << kCrowdLayer);
    enum Pass { kCrowd, kCubes, kTrackCubes, kTrack, kPasses };
    auto draw = [&](int pass) {
        switch (pass) {
            case kCrowd:
                renderer.OnRender();
                break;
            case kCubes:
                renderer.DrawBaselineCubes(vp, cubes.data(), static_cast<int>(cubes.size()));
                break;
            default:
                track->camera->cullingMask = withoutCrowd;
                renderer.OnRender();
                track->camera->cullingMask = allLayers;
                if (pass == kTrackCubes)
                    renderer.DrawBaselineCubes(vp, cubes.data(), static_cast<int>(cubes.size()), false);
                break;
        }
        ctx->Finish();
    };
    float time = 0;
    Pose(*track, time);
    gather();
    for (int pass = kPasses - 1; pass >= 0; --pass) {
        draw(pass);  // builds programs and meshes outside the timing
        if (pass == kTrack && renderer.LastFrame().bodies != 0) {
            state.SkipWithError("the culling mask left the crowd in the track's frame");
            return;
        }
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios, trackRatios, ms[kPasses];
    std::size_t round = 0;
    for (auto _ : state) {
        time += 1.0f / 60.0f;
        Pose(*track, time);
        gather();
        // The passes take turns at going first, so that none always follows another.
        double took[kPasses] = {};
        for (int k = 0; k < kPasses; ++k) {
            const int pass = static_cast<int>((round + static_cast<std::size_t>(k)) % kPasses);
            const auto start = Clock::now();
            draw(pass);
            took[pass] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        ++round;
        state.SetIterationTime(took[kCrowd] * 1e-3);
        ratios.push_back(took[kCrowd] / std::max(took[kCubes], 1e-6));
        trackRatios.push_back(took[kCrowd] / std::max(took[kTrackCubes], 1e-6));
        for (int pass = 0; pass < kPasses; ++pass)
            ms[pass].push_back(took[pass]);
    }
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["ratio_on_track"] = bench::Median(trackRatios);
    state.counters["crowd_ms"] = bench::Median(ms[kCrowd]);
    state.counters["cubes_ms"] = bench::Median(ms[kCubes]);
    state.counters["track_cubes_ms"] = bench::Median(ms[kTrackCubes]);
    state.counters["track_ms"] = bench::Median(ms[kTrack]);
    // SWL_BENCH_PNG=prefix keeps the baseline on the track to look at, as prefix<units>-cubes.png.
    if (const char* png = std::getenv("SWL_BENCH_PNG")) {
        draw(kTrackCubes);
        ctx->WritePng(std::string(png) + std::to_string(state.range(0)) + "-cubes.png");
    }
    renderer.ReleaseGl();
}

}  // namespace

BENCHMARK(BM_BaselineCubes)
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({100, 13})
    ->Args({1000, 13})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdAgainstCubes)->Arg(1000)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackWithCrowd)->Arg(0)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
