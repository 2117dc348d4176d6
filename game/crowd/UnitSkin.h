#pragma once
// The look the player chose for their crowd: body colours and an optional hat, worn by every unit
// of the player's crowd (the mega unit included) and never by enemies. A run-wide shared value,
// like Player's: the shop sets it when a scene starts and when the player picks another skin.
//
// Skin and crowd level combine so that both stay readable: at crowd level 0 the body takes the
// skin's primary colour; a level-up (a new material per crowd level) tints it toward that level's
// authored colour by kLevelShare, so the crowd visibly changes colour while keeping the skin's
// hue, and the hat keeps the skin's secondary colour at every level. The authored look (the
// default skin) leaves the level materials exactly as the scenes give them.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"

class Unit;

namespace engine {
class Transform;
}

struct UnitLook {
    /// True for the crowd's own colours: bodies draw with the authored materials, no hat.
    bool authored = true;
    engine::Color primary{0.2f, 0.45f, 0.95f, 1};
    engine::Color secondary{1, 1, 1, 1};
    /// One of UnitSkin::Hats(), or "" for none.
    std::string hat;
};

class UnitSkin {
  public:
    UnitSkin() = delete;

    /// Share of a crowd level's own colour in a skinned body after a level-up.
    static constexpr float kLevelShare = 0.4f;

    /// Makes `look` the crowd's and re-dresses every crowd unit alive now. An unknown hat name is
    /// logged once and worn as no hat.
    static void Wear(UnitLook look);
    /// Back to the authored look (as at the start of a run).
    static void Reset();
    static const UnitLook& Current();

    /// The hat shapes there are.
    static const std::vector<std::string>& Hats();

    /// The colour of a skinned body: the primary colour at crowd level 0 (`level` null), tinted
    /// toward a level's colour after a level-up.
    static engine::Color BodyColour(const UnitLook& look, const engine::Color* level);

    /// The material a crowd unit's body draws with, for the material the scene gives it: its base
    /// material (`levelled` false) or a crowd level's. The same object for the same input while
    /// the look stays, so bodies keep sharing one material; a material this returned is returned
    /// as it is.
    static std::shared_ptr<engine::Material> BodyFor(const std::shared_ptr<engine::Material>& given,
                                                     bool levelled);

    /// Puts the current look on a crowd unit: its body's material and its hat (made, replaced or
    /// removed). Enemies and destroyed units are left alone.
    static void Dress(Unit& unit);

    /// Makes the pieces of a hat under `head` (a unit's head bone) in `colour`; false for an
    /// unknown name. The pieces are named "Hat".
    static bool MakeHat(engine::Transform& head, const std::string& hat, const engine::Color& colour);
};
