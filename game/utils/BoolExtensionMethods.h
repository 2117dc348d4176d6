#pragma once
// Operations on flags (see ExtensionMethods.h for how the groups are written).

class BoolExtensionMethods {
  public:
    BoolExtensionMethods() = delete;
    static bool Invert(bool b) { return !b; }
    static int ToInt(bool b) { return b ? 1 : 0; }
};
