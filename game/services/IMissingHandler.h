#pragma once

/// Told by a MissingDetector how much wall-clock time passed unseen (the app was closed, suspended
/// or stalled).
class IMissingHandler {
  public:
    virtual ~IMissingHandler() = default;
    /// `secondMissing`: seconds since the last tick, always above one.
    virtual void OnMissing(double secondMissing) = 0;
};
