#pragma once
#include <vector>

#include "game/crowd/Unit.h"

/// A fighter of an enemy platform: a unit with a contact rule of its own. Every contact with a crowd
/// unit costs both one hit point; while the two stay in touch and both live they trade another blow
/// every kBlowInterval seconds, so an enemy with hit points to spare fights on until it falls.
class Enemy : public Unit {
    SWL_REFLECT(Enemy);

  public:
    /// Seconds between blows while an enemy and a crowd unit stay in touch.
    static constexpr double kBlowInterval = 0.25;

    /// Whether the enemy has fought (struck at least once).
    bool IsActivate() const { return _activate; }

    void FixedUpdate() override;
    void OnCollisionExit(const engine::Collision& collision) override;

  protected:
    void OnUnitContactEnter(Unit& other) override;

  private:
    struct Touching {
        engine::Ref<Unit> unit;
        double nextBlow;
    };

    void Strike(Unit& other);

    bool _activate = false;
    /// Crowd units in touch that have outlived a blow, with the time of the next.
    std::vector<Touching> _touching;
};
