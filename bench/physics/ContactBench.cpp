// The crowd's contact pass per fixed step against Bullet's own collision detection on the same
// bodies: unit capsules packed three wide, running forward through gate triggers and coins.
//
//   bench_physics --benchmark_filter=Crowd
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactPass.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

constexpr float kRadius = 0.25f;
constexpr float kHeight = 1.0f;
constexpr float kSpacing = 0.5f;  // neighbours touch
// Metres per step; with the 0.02 s that BM_CrowdPhysicsSystemStep passes to Step, this is a run of
// 6 m/s.
constexpr float kStepForward = 0.12f;

// The two flags give three kinds: trigger and box is a gate, trigger alone a coin, neither a unit.
// A unit's pos is the point between its feet, a trigger's is its centre, and half is read only for
// a box.
struct Body {
    Vector3 pos;
    bool trigger;
    bool box;
    Vector3 half;
};

// Units three wide, row after row; a gate across the track every 8 m and a coin every 3 m.
std::vector<Body> Formation(int units) {
    // Units go in first, so indices 0 to units - 1 are units and the triggers follow.
    // BM_CrowdPhysicsSystemStep pairs its movers with bodies by index and relies on this order.
    std::vector<Body> out;
    for (int i = 0; i < units; ++i) {
        int row = i / 3, col = i % 3;
        out.push_back(Body{Vector3((col - 1) * kSpacing, 0, -row * kSpacing), false, false, Vector3(0)});
    }
    // The triggers cover the formation and 40 m ahead of it. For 1000 units the length is 333 *
    // 0.5 + 40 = 206.5, so gates stand from z = -162.5, near the last row, to 37.5, ahead of the
    // front row at 0.
    float length = float(units / 3) * kSpacing + 40;
    for (float z = 4; z < length; z += 8)
        out.push_back(Body{Vector3(0, 1, -length + 40 + z), true, true, Vector3(2, 1, 0.1f)});
    for (float z = 2; z < length; z += 3)
        out.push_back(
            Body{Vector3(((int(z) % 3) - 1) * 0.5f, 0.5f, -length + 40 + z), true, false, Vector3(0)});
    return out;
}

// Units jostle a little within their places, so contacts begin and end as they run.
Vector3 Jitter(int i, int step) {
    // Built once, so the timed loops pay for a lookup and not for sines and cosines.
    static const std::vector<Vector3> table = [] {
        std::vector<Vector3> t(256);
        for (int k = 0; k < 256; ++k)
            t[std::size_t(k)] =
                Vector3(std::sin(float(k) * 0.7f) * 0.02f, 0, std::cos(float(k) * 0.5f) * 0.02f);
        return t;
    }();
    // The mask wraps the index into the 256 entries: unit 36 at step 5 gives 257, which is entry
    // 1. Neighbouring indices lie 7 entries apart, so units side by side shift differently and
    // their gap changes.
    return table[std::size_t(i * 7 + step) & 255];
}

geom::WorldShape ShapeOf(const Body& b, const Vector3& offset) {
    geom::WorldShape s;
    Vector3 p = b.pos + offset;
    // The box test has to come first, because a gate is a trigger too and would otherwise become a
    // coin.
    if (b.box) {
        s.kind = geom::ShapeKind::Box;
        s.a = p;
        s.half = b.half;
    } else if (b.trigger) {
        // Both ends at one point make a sphere of the given radius.
        s.a = s.b = p;
        s.radius = 0.3f;
    } else {
        // The segment's ends sit one radius inside the body's height: from y = 0.25 to 0.75, which
        // with the round caps spans 0 to 1.
        s.a = p + Vector3(0, kRadius, 0);
        s.b = p + Vector3(0, kHeight - kRadius, 0);
        s.radius = kRadius;
    }
    s.ComputeBounds();
    return s;
}

void BM_CrowdContactPass(benchmark::State& state) {
    const int units = int(state.range(0));
    std::vector<Body> bodies = Formation(units);
    std::vector<geom::WorldShape> shapes(bodies.size());
    std::vector<ContactFilter> filters(bodies.size());
    // Filters share their index with shapes and do not change, so they are filled once, outside
    // the timing.
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        filters[i].id = std::uint32_t(i + 1);
        // Units are kinematic bodies; gates and coins stand still without one.
        filters[i].body = bodies[i].trigger ? 0 : std::uint32_t(100000 + i);
        filters[i].trigger = bodies[i].trigger;
    }
    ContactPass pass;  // the engine's default cell (1 m, two unit widths)
    std::vector<ContactPair> in, out;
    int step = 0;
    std::size_t events = 0;
    for (auto _ : state) {
        ++step;
        // Forward grows to 1999 * 0.12 = 239.88 m and drops back to 0 at step 2000, so positions
        // stay bounded however many iterations run.
        Vector3 forward(0, 0, kStepForward * float(step % 2000));
        for (std::size_t i = 0; i < bodies.size(); ++i)
            shapes[i] = ShapeOf(bodies[i], bodies[i].trigger ? Vector3(0) : forward + Jitter(int(i), step));
        // Emptied each step so that events adds up this step's pairs alone; the vectors keep their
        // capacity.
        in.clear();
        out.clear();
        pass.Run(shapes, filters, in, out);
        events += in.size() + out.size();
        benchmark::DoNotOptimize(in.data());
    }
    state.counters["pairs"] = double(pass.PairCount());
    state.counters["events/step"] = double(events) / double(step);
}

void BM_CrowdBulletDetection(benchmark::State& state) {
    const int units = int(state.range(0));
    std::vector<Body> bodies = Formation(units);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    // Bullet's capsule height leaves out the two caps, so 0.5 here plus two radii gives the same 1
    // m tall unit as ShapeOf.
    btCapsuleShape capsule(kRadius, kHeight - 2 * kRadius);
    btSphereShape coin(0.3f);
    btBoxShape gate(btVector3(2, 1, 0.1f));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const Body& b : bodies) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(b.box       ? static_cast<btCollisionShape*>(&gate)
                             : b.trigger ? static_cast<btCollisionShape*>(&coin)
                                         : &capsule);
        btTransform x;
        x.setIdentity();
        // Bullet places a capsule by its centre, so a unit is raised by half its height; a
        // trigger's pos is already the centre.
        x.setOrigin(btVector3(b.pos.x, b.pos.y + (b.trigger ? 0 : kHeight * 0.5f), b.pos.z));
        o->setWorldTransform(x);
        if (b.trigger)
            o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        else
            o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet skips a pair when both of its objects are inactive, so every body is kept active.
        o->setActivationState(DISABLE_DEACTIVATION);
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    int step = 0;
    int touching = 0;
    for (auto _ : state) {
        ++step;
        Vector3 forward(0, 0, kStepForward * float(step % 2000));
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (bodies[i].trigger)
                continue;
            Vector3 p = bodies[i].pos + forward + Jitter(int(i), step);
            objects[i]->getWorldTransform().setOrigin(btVector3(p.x, p.y + kHeight * 0.5f, p.z));
        }
        world.performDiscreteCollisionDetection();
        touching = 0;
        // A manifold can outlive its contact points while the bounds still overlap, so only those
        // with a point count as touching. The count restarts each step, and the counter shows the
        // last one.
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
            touching += dispatcher.getManifoldByIndexInternal(m)->getNumContacts() > 0 ? 1 : 0;
        benchmark::DoNotOptimize(touching);
    }
    state.counters["pairs"] = double(touching);
    // The world holds plain pointers, and objects, declared after it, is destroyed first. Taking
    // the bodies out here keeps the world's destructor from reaching freed ones.
    for (auto& o : objects)
        world.removeCollisionObject(o.get());
}

// The whole step through the engine: units moved through their transforms, the system reading
// them, the pass and the (empty) delivery.
void BM_CrowdPhysicsSystemStep(benchmark::State& state) {
    const int units = int(state.range(0));
    World world;
    PhysicsSystem& physics = world.GetSystem<PhysicsSystem>();
    std::vector<Body> bodies = Formation(units);
    std::vector<Transform*> movers;
    for (const Body& b : bodies) {
        GameObject* go = GameObject::Create(b.trigger ? "Trigger" : "Unit");
        go->GetTransform()->SetPosition(b.pos);
        if (b.box) {
            // SetSize gets full extents, so the half size (2, 1, 0.1) becomes 4 by 2 by 0.2.
            go->AddComponent<BoxCollider>()->SetSize(b.half * 2.0f);
            go->GetComponent<BoxCollider>()->SetIsTrigger(true);
        } else if (b.trigger) {
            auto* s = go->AddComponent<SphereCollider>();
            s->SetRadius(0.3f);
            s->SetIsTrigger(true);
        } else {
            auto* c = go->AddComponent<CapsuleCollider>();
            c->SetRadius(kRadius);
            c->SetHeight(kHeight);
            c->SetCenter(Vector3(0, kHeight * 0.5f, 0));
            go->AddComponent<Rigidbody>()->SetIsKinematic(true);
            movers.push_back(go->GetTransform());
        }
    }
    if (state.range(1)) {
        // A dropped unit in flight: the simulation runs every step, the crowd's bodies with it.
        GameObject* dropped = GameObject::Create("Dropped");
        // Well to the side of the crowd and the gates, which reach only x = 2, so it adds a moving
        // body without touching theirs.
        dropped->GetTransform()->SetPosition(Vector3(10, 5, 0));
        dropped->AddComponent<SphereCollider>();
        dropped->AddComponent<Rigidbody>()->SetUseGravity(false);
    }
    int step = 0;
    for (auto _ : state) {
        ++step;
        Vector3 forward(0, 0, kStepForward * float(step % 2000));
        // Only units are in movers, in Formation's order, so movers[i] belongs to bodies[i].
        for (std::size_t i = 0; i < movers.size(); ++i)
            movers[i]->SetPosition(bodies[i].pos + forward + Jitter(int(i), step));
        physics.Step(0.02f);
    }
    state.counters["pairs"] = double(physics.PairCount());
}

}  // namespace

// The same crowd sizes as in the Bullet run below, so the two times can be compared size by size.
BENCHMARK(BM_CrowdContactPass)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdBulletDetection)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
// Second argument: 1 with a dynamic body in flight (the simulation steps too).
BENCHMARK(BM_CrowdPhysicsSystemStep)->ArgsProduct({{1000, 4000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
