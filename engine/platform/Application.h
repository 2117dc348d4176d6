#pragma once
/// Run-wide settings that the game makes once and the windowed loop and the renderer honour: the
/// target frame rate and the shadow quality.
namespace engine {

enum class ShadowQuality { Disable, HardOnly, All };

class QualitySettings {
  public:
    static ShadowQuality GetShadows();
    static void SetShadows(ShadowQuality q);
};

class Application {
  public:
    /// Frames per second the windowed loop aims for; -1 (the default) lets the display decide.
    static int GetTargetFrameRate();
    /// Values of 0 or below mean -1; others are kept within 1..1000.
    static void SetTargetFrameRate(int fps);
    /// Seconds per frame for the loop's pacing; 0 when there is no target.
    static double TargetFrameTime();
};

}  // namespace engine
