#pragma once
// The held state of the four directions, as the input sample's system reads it each frame.

namespace samples::injection {

class InputData {
  public:
    bool IsUp = false;
    bool IsDown = false;
    bool IsRight = false;
    bool IsLeft = false;
};

}  // namespace samples::injection
