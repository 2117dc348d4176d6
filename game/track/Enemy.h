#pragma once
#include "game/crowd/Unit.h"

/// A fighter of an enemy platform: a unit with a contact rule of its own. At its first contact
/// with a crowd unit both lose one hit point; after that it ignores every contact.
class Enemy : public Unit {
    SWL_REFLECT(Enemy);

  public:
    bool IsActivate() const { return _activate; }

  protected:
    void OnUnitContactEnter(Unit& other) override;

  private:
    bool _activate = false;
};
