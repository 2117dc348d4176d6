#pragma once
// The shop's run-wide state and rules, apart from any scene: upgrade levels, skins, the daily
// reward and the money for time away, kept in the save store, and the money in the preference
// store (through a Wallet, normally the scene's MoneySystem).
//
// A purchase or a reward changes both stores, which a crash can cut apart. So each one first
// writes a journal entry into the preference store (whose writes are durable when they return),
// then moves the money, marks the entry as paid, and records the item in the save store (whose
// file follows within about 100 ms). An entry is dropped only once the save file on disk holds
// its item; whatever a crash left undone is finished on the next start (Settle). Money spent and
// the item owned therefore always go together, whenever the process dies.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/save/IFileInterface.h"
#include "game/save/SavableAPI.h"
#include "game/services/DailyDetector.h"
#include "game/services/Economy.h"
#include "game/services/IMissingHandler.h"
#include "game/services/MissingDetector.h"
#include "game/services/TimeService.h"

/// Where the shop moves money.
class Wallet {
  public:
    virtual ~Wallet() = default;
    virtual int Money() = 0;
    /// A positive amount; false for 0 or less.
    virtual bool Add(int money) = 0;
    /// False when it cannot be afforded.
    virtual bool Decrement(int money) = 0;
};

/// The money straight in the preference store, under MoneySystem's key and by its rules; for
/// callers without a scene.
class PrefsWallet final : public Wallet {
  public:
    int Money() override;
    bool Add(int money) override;
    bool Decrement(int money) override;
};

class ShopCore final : public IMissingHandler {
  public:
    /// Save-store ids (docs/economy.md lists them); separate per value kind.
    struct Ids {
        // ints
        static constexpr std::uint16_t LevelBase = 1;  ///< 1, 2, 3: the upgrade levels by UpgradeKind
        static constexpr std::uint16_t Streak = 4;     ///< the day of the streak last claimed (0: never)
        // longs (ticks of the local clock, see TimeService)
        static constexpr std::uint16_t LastSeen = 1;      ///< MissingDetector's last tick: the quit time
        static constexpr std::uint16_t DailyRef = 2;      ///< DailyDetector's: midnight of the last claim
        static constexpr std::uint16_t AwayPaidUpTo = 3;  ///< the end of the latest time away credited
        static constexpr std::uint16_t Applied = 4;       ///< the last journal entry recorded here
        // doubles
        static constexpr std::uint16_t AwaySeconds = 1;  ///< time away credited and not yet claimed
        // texts
        static constexpr std::uint16_t OwnedSkins = 1;  ///< the ids of the skins bought, comma-separated
        static constexpr std::uint16_t ChosenSkin = 2;
    };
    /// The preference key of the journal.
    static inline const std::string JournalPrefsKey = "ShopJournal";
    /// The preference key of the level number reached (SceneProgression's).
    static inline const std::string LevelPrefsKey = "TotalFinishedScenes";

    struct Reward {
        int amount = 0;
        int streakDay = 0;             ///< daily: the day of the streak this reward is for (1..7)
        std::int64_t awaySeconds = 0;  ///< away: the time paid for (at most the cap)
        bool available = false;
    };

    /// Opens (or creates) the save file at `savePath` through `file`, then settles what the journal
    /// holds. A file that cannot be read is logged and the shop runs on an empty store in memory.
    ShopCore(Economy economy, const std::string& savePath, std::shared_ptr<IFileInterface> file,
             TimeService::Clock clock = &TimeService::LocalNow, Wallet* wallet = nullptr);
    ~ShopCore() override;
    ShopCore(const ShopCore&) = delete;
    ShopCore& operator=(const ShopCore&) = delete;

    /// The wallet money moves through; nullptr: the preference store itself. Settles the journal
    /// against it, as at the start.
    void SetWallet(Wallet* wallet);
    Wallet* CurrentWallet() const { return _wallet; }

    const Economy& Data() const { return _economy; }

    int Level(UpgradeKind kind) const;
    int MaxLevel(UpgradeKind kind) const;
    /// The price of the next level; -1 at the top.
    int NextPrice(UpgradeKind kind) const;
    bool Buy(UpgradeKind kind);
    int StartCrowdBonus() const;
    double IncomeFactor() const;
    double PowerFactor() const;

    const std::vector<SkinDef>& Skins() const { return _economy.skins; }
    bool Owns(const std::string& id) const;
    bool IsUnlocked(const std::string& id) const;
    bool BuySkin(const std::string& id);
    bool Choose(const std::string& id);
    const SkinDef& Chosen() const;

    Reward DailyOffer() const;
    bool ClaimDaily(bool doubled);
    Reward AwayOffer() const;
    bool ClaimAway(bool doubled);

    /// One frame: ticks the missing-time detector (when the clock has moved half a second or more, or
    /// back, since its last tick) and, every sixth call, drops journal entries the save file holds.
    void Tick(float deltaTime);
    /// Drops the journal entries the save file on disk already holds.
    void ConfirmJournal();
    /// Journal entries not yet known to be on disk.
    std::size_t PendingJournal() const { return _journal.size(); }
    /// Writes the save store's last changes and stops its writer; the core keeps working in memory.
    void Flush();

    /// MissingDetector's report: credits the time away (see AwayOffer).
    void OnMissing(double secondMissing) override;

    SavableAPI& Store() { return *_store; }

  private:
    enum class EntryKind : char { Upgrade = 'U', Skin = 'S', Daily = 'D', Away = 'A' };
    struct Entry {
        std::int64_t serial = 0;
        EntryKind kind = EntryKind::Upgrade;
        std::string item;         ///< upgrade: "kind:level"; skin: id; daily: "day:midnightTicks"
        std::int64_t money = 0;   ///< the money's change: negative for a purchase
        std::int64_t before = 0;  ///< the money before the change
        bool paid = false;        ///< the money has moved
    };

    bool Transact(EntryKind kind, std::string item, std::int64_t moneyChange);
    void Settle();
    void Pay(Entry& e);
    void Record(const Entry& e);
    void WriteJournal();
    void ReadJournal();
    Wallet& Money();
    int LevelReached() const;
    std::vector<std::string> OwnedList() const;
    std::int64_t Now() const;

    Economy _economy;
    std::string _savePath;
    std::shared_ptr<IFileInterface> _file;
    TimeService::Clock _clock;
    Wallet* _wallet = nullptr;
    PrefsWallet _prefsWallet;
    std::unique_ptr<SavableAPI> _store;
    std::unique_ptr<TimeService> _time;
    std::unique_ptr<MissingDetector> _missing;
    std::unique_ptr<DailyDetector> _daily;
    std::vector<Entry> _journal;
    std::int64_t _nextSerial = 1;
    int _framesSinceConfirm = 0;
    bool _detectorTicked = false;
    std::int64_t _lastDetectorTick = 0;
};
