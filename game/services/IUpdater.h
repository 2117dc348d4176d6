#pragma once

/// Something ticked once per frame by a TimeService.
class IUpdater {
  public:
    virtual ~IUpdater() = default;
    /// `deltaTime`: the frame time in seconds.
    virtual void OnUpdate(const float deltaTime) = 0;
};
