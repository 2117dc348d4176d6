#include "game/services/ShopSystem.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/save/PlatformReadFileInterface.h"
#include "game/services/MoneySystem.h"

namespace {

struct Run {
    std::unique_ptr<ShopCore> core;
    std::string savePath, economyPath;
    TimeService::Clock clock;
};

TimeService::LocalDateTime ShiftedNow();

Run& TheRun() {
    static Run run{nullptr, {}, {}, &ShiftedNow};
    return run;
}

std::string EconomyPath() {
    engine::World* world = engine::World::Current();
    const std::string root = world ? world->GetAssets().Root() : std::string("assets");
    return root + "/economy.json";
}

// The second copy of a running game keeps its preference changes in memory; its save file must
// not be written either, or it would overwrite the first copy's. That holds for the whole run: the
// preference store is taken over once the first copy ends, but this copy's shop state is the one it
// read at its start, older than what the first copy left in the file. What it buys meanwhile stays
// in the journal (in the preference store) and is settled at its next start.
class GuardedFile final : public IFileInterface {
  public:
    void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
        if (!_secondCopy && !engine::Prefs::ReadOnly())
            _file.WriteBytes(path, bytes);
    }
    std::vector<std::uint8_t> ReadBytes(const std::string& path) override { return _file.ReadBytes(path); }

  private:
    PlatformReadFileInterface _file;
    const bool _secondCopy = engine::Prefs::ReadOnly();
};

}  // namespace

class ShopSystem::SceneWallet final : public Wallet {
  public:
    explicit SceneWallet(MoneySystem* money) : _money(money) {}
    int Money() override { return _money ? _money->PlayerMoney() : _prefs.Money(); }
    bool Add(int money) override { return _money ? _money->Add(money) : _prefs.Add(money); }
    bool Decrement(int money) override { return _money ? _money->Decrement(money) : _prefs.Decrement(money); }

  private:
    engine::Ref<MoneySystem> _money;
    PrefsWallet _prefs;
};

SWL_TYPE(ShopSystem, engine::Behaviour) {
    t.Method("DoubleLastPayout", &ShopSystem::DoubleLastPayout);
}

ShopCore& ShopSystem::Core() {
    Run& run = TheRun();
    const std::string savePath = engine::Prefs::Directory() + "/shop.sav";
    const std::string economyPath = EconomyPath();
    if (!run.core || run.savePath != savePath || run.economyPath != economyPath) {
        run.core.reset();
        run.savePath = savePath;
        run.economyPath = economyPath;
        run.core =
            std::make_unique<ShopCore>(Economy::Load(economyPath), savePath, std::make_shared<GuardedFile>(),
                                       [] { return ShopSystem::Now(); });
        run.core->Tick(0);  // the time away since the last run, before anyone asks
    }
    return *run.core;
}

void ShopSystem::CloseRun() {
    TheRun().core.reset();
}

void ShopSystem::SetClock(TimeService::Clock clock) {
    TheRun().clock = clock ? std::move(clock) : TimeService::Clock(&ShiftedNow);
}

TimeService::LocalDateTime ShopSystem::Now() {
    return TheRun().clock();
}

namespace {

// SWL_SHOP_CLOCK_SHIFT=HOURS moves the shop's clock, to try tomorrow's reward or a long absence
// today; it is no different from setting the machine's clock, which the rules already withstand.
TimeService::LocalDateTime ShiftedNow() {
    static const double hours = [] {
        const char* text = std::getenv("SWL_SHOP_CLOCK_SHIFT");
        if (!text || !*text)
            return 0.0;
        char* end = nullptr;
        const double h = std::strtod(text, &end);
        if (end == text || *end || !std::isfinite(h) || std::abs(h) > 24.0 * 366 * 10) {
            engine::Log::Warningf(
                "SWL_SHOP_CLOCK_SHIFT={} is not a number of hours within ten years; ignored", text);
            return 0.0;
        }
        engine::Log::Infof("Shop: the clock is shifted by {} hours (SWL_SHOP_CLOCK_SHIFT)", h);
        return h;
    }();
    const auto shift =
        TimeService::Ticks(static_cast<std::int64_t>(hours * 3600.0 * TimeService::TicksPerSecond));
    return TimeService::LocalNow() + shift;
}

}  // namespace

ShopSystem::ShopSystem() = default;
ShopSystem::~ShopSystem() = default;

void ShopSystem::Awake() {
    Wired();
}

void ShopSystem::Update() {
    Wired().Tick(engine::Time::DeltaTime());
}

void ShopSystem::OnDestroy() {
    Run& run = TheRun();
    if (run.core && _wallet && run.core->CurrentWallet() == _wallet.get())
        run.core->SetWallet(nullptr);
}

ShopCore& ShopSystem::Wired() {
    if (!_wallet)
        _wallet = std::make_unique<SceneWallet>(GetComponent<MoneySystem>());
    ShopCore& core = Core();
    if (core.CurrentWallet() != _wallet.get())
        core.SetWallet(_wallet.get());
    return core;
}

int ShopSystem::Level(UpgradeKind kind) const {
    return Core().Level(kind);
}
int ShopSystem::MaxLevel(UpgradeKind kind) const {
    return Core().MaxLevel(kind);
}
int ShopSystem::NextPrice(UpgradeKind kind) const {
    return Core().NextPrice(kind);
}
bool ShopSystem::Buy(UpgradeKind kind) {
    return Wired().Buy(kind);
}
int ShopSystem::StartCrowdBonus() const {
    return Core().StartCrowdBonus();
}
double ShopSystem::IncomeFactor() const {
    return Core().IncomeFactor();
}
double ShopSystem::PowerFactor() const {
    return Core().PowerFactor();
}
const std::vector<SkinDef>& ShopSystem::Skins() const {
    return Core().Skins();
}
bool ShopSystem::Owns(const std::string& id) const {
    return Core().Owns(id);
}
bool ShopSystem::IsUnlocked(const std::string& id) const {
    return Core().IsUnlocked(id);
}
bool ShopSystem::BuySkin(const std::string& id) {
    return Wired().BuySkin(id);
}
bool ShopSystem::Choose(const std::string& id) {
    return Core().Choose(id);
}
const SkinDef& ShopSystem::Chosen() const {
    return Core().Chosen();
}
ShopSystem::Reward ShopSystem::DailyOffer() const {
    return Core().DailyOffer();
}
bool ShopSystem::ClaimDaily(bool doubled) {
    return Wired().ClaimDaily(doubled);
}
ShopSystem::Reward ShopSystem::AwayOffer() const {
    return Core().AwayOffer();
}
bool ShopSystem::ClaimAway(bool doubled) {
    return Wired().ClaimAway(doubled);
}

void ShopSystem::OnLevelPaid(int amount) {
    _lastPayout = std::max(amount, 0);
}

bool ShopSystem::DoubleLastPayout() {
    if (_lastPayout <= 0)
        return false;
    const int amount = std::exchange(_lastPayout, 0);
    MoneySystem* money = GetComponent<MoneySystem>();
    return money ? money->Add(amount) : PrefsWallet().Add(amount);
}
