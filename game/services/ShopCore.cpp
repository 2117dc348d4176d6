#include "game/services/ShopCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "game/save/SavableThread.h"

namespace {

const std::string kMoneyKey = "PlayerMoney";
// Far more purchases than a player makes; a serial beyond it comes from damaged data.
constexpr std::int64_t kMaxSerial = 1'000'000'000'000;
constexpr std::int64_t kMaxAmount = std::numeric_limits<std::uint32_t>::max();

// Reads nothing and keeps nothing: the store of a shop whose file cannot be read, so that it never
// overwrites a file it could not understand.
class NoFile final : public IFileInterface {
  public:
    void WriteBytes(const std::string&, const std::vector<std::uint8_t>&) override {}
    std::vector<std::uint8_t> ReadBytes(const std::string&) override { return {}; }
};

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

bool ToInt64(const std::string& s, std::int64_t& out) {
    try {
        std::size_t used = 0;
        out = std::stoll(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

std::int64_t Midnight(std::int64_t ticks) {
    std::int64_t day = ticks / TimeService::TicksPerDay;
    if (ticks % TimeService::TicksPerDay < 0)
        --day;
    return day * TimeService::TicksPerDay;
}

}  // namespace

int PrefsWallet::Money() {
    return engine::Prefs::GetInt(kMoneyKey, 0);
}

bool PrefsWallet::Add(int money) {
    if (money <= 0)
        return false;
    const std::int64_t sum =
        std::min<std::int64_t>(std::int64_t{Money()} + money, std::numeric_limits<int>::max());
    engine::Prefs::SetInt(kMoneyKey, static_cast<int>(std::max<std::int64_t>(sum, 0)));
    return true;
}

bool PrefsWallet::Decrement(int money) {
    if (Money() < money)
        return false;
    const std::int64_t rest = std::int64_t{Money()} - money;
    engine::Prefs::SetInt(
        kMoneyKey, static_cast<int>(std::clamp<std::int64_t>(rest, 0, std::numeric_limits<int>::max())));
    return true;
}

ShopCore::ShopCore(Economy economy, const std::string& savePath, std::shared_ptr<IFileInterface> file,
                   TimeService::Clock clock, Wallet* wallet)
    : _economy(std::move(economy)),
      _savePath(savePath),
      _file(std::move(file)),
      _clock(std::move(clock)),
      _wallet(wallet) {
    if (_economy.skins.empty())
        _economy.skins = Economy::Fallback().skins;
    try {
        _store = std::make_unique<SavableAPI>(SavableContext{_savePath}, _file);
    } catch (const std::exception& e) {
        engine::Log::Errorf(
            "Shop: cannot read the save file {} ({}); upgrades, skins and the daily streak "
            "start afresh in memory and the file is left as it is",
            _savePath, e.what());
        _file = std::make_shared<NoFile>();
        _store = std::make_unique<SavableAPI>(SavableContext{_savePath}, _file);
    }
    _time = std::make_unique<TimeService>();
    _missing = std::make_unique<MissingDetector>(*_store, *_time, Ids::LastSeen, _clock);
    _missing->Register(*this);
    _daily = std::make_unique<DailyDetector>(*_store, Ids::DailyRef);
    Settle();
    ConfirmJournal();  // what the file already held when it was read
}

ShopCore::~ShopCore() {
    _missing.reset();
    if (_store)
        _store->Dispose();
}

void ShopCore::SetWallet(Wallet* wallet) {
    _wallet = wallet;
    Settle();
}

Wallet& ShopCore::Money() {
    return _wallet ? *_wallet : _prefsWallet;
}

std::int64_t ShopCore::Now() const {
    return TimeService::ToTicks(_clock());
}

int ShopCore::LevelReached() const {
    return engine::Prefs::GetInt(LevelPrefsKey, 1);
}

// --- Upgrades ---

int ShopCore::Level(UpgradeKind kind) const {
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= UpgradeKindCount)
        return 0;
    const int stored = _store->GetInt(static_cast<std::uint16_t>(Ids::LevelBase + k), 0);
    const int top = MaxLevel(kind);
    if (stored < 0 || stored > top) {
        // Logged once per value, not on every frame that asks.
        static thread_local int lastLogged[UpgradeKindCount] = {-1, -1, -1};
        if (lastLogged[k] != stored) {
            lastLogged[k] = stored;
            engine::Log::Errorf("Shop: the stored {} level {} is outside 0..{}; using {}",
                                UpgradeKindName(kind), stored, top, std::clamp(stored, 0, top));
        }
        return std::clamp(stored, 0, top);
    }
    return stored;
}

int ShopCore::MaxLevel(UpgradeKind kind) const {
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= UpgradeKindCount)
        return 0;
    const UpgradeDef& u = _economy.Upgrade(kind);
    return std::min<int>(u.maxLevel, static_cast<int>(u.prices.size()));
}

int ShopCore::NextPrice(UpgradeKind kind) const {
    const int level = Level(kind);
    if (level >= MaxLevel(kind))
        return -1;
    return _economy.Upgrade(kind).prices[static_cast<std::size_t>(level)];
}

bool ShopCore::Buy(UpgradeKind kind) {
    const int price = NextPrice(kind);
    if (price < 0 || Money().Money() < price)
        return false;
    return Transact(EntryKind::Upgrade,
                    std::to_string(static_cast<int>(kind)) + ":" + std::to_string(Level(kind) + 1), -price);
}

int ShopCore::StartCrowdBonus() const {
    return static_cast<int>(
        std::lround(Level(UpgradeKind::StartCrowd) * _economy.Upgrade(UpgradeKind::StartCrowd).perLevel));
}

double ShopCore::IncomeFactor() const {
    return 1.0 + Level(UpgradeKind::Income) * _economy.Upgrade(UpgradeKind::Income).perLevel;
}

double ShopCore::PowerFactor() const {
    return 1.0 + Level(UpgradeKind::Power) * _economy.Upgrade(UpgradeKind::Power).perLevel;
}

// --- Skins ---

std::vector<std::string> ShopCore::OwnedList() const {
    return Split(_store->GetString(Ids::OwnedSkins), ',');
}

bool ShopCore::IsUnlocked(const std::string& id) const {
    const SkinDef* s = _economy.FindSkin(id);
    if (!s) {
        engine::Log::Warningf("Shop: no skin \"{}\"", id);
        return false;
    }
    return LevelReached() >= s->unlockLevel;
}

bool ShopCore::Owns(const std::string& id) const {
    const SkinDef* s = _economy.FindSkin(id);
    if (!s) {
        engine::Log::Warningf("Shop: no skin \"{}\"", id);
        return false;
    }
    if (s == &_economy.skins.front())
        return true;
    if (s->price == 0 && LevelReached() >= s->unlockLevel)
        return true;
    const std::vector<std::string> owned = OwnedList();
    return std::find(owned.begin(), owned.end(), id) != owned.end();
}

bool ShopCore::BuySkin(const std::string& id) {
    const SkinDef* s = _economy.FindSkin(id);
    if (!s) {
        engine::Log::Warningf("Shop: cannot buy the skin \"{}\": there is none", id);
        return false;
    }
    if (Owns(id) || !IsUnlocked(id) || Money().Money() < s->price)
        return false;
    return Transact(EntryKind::Skin, id, -s->price);
}

bool ShopCore::Choose(const std::string& id) {
    if (!Owns(id))
        return false;
    _store->SaveString(Ids::ChosenSkin, id);
    return true;
}

const SkinDef& ShopCore::Chosen() const {
    const std::string id = _store->GetString(Ids::ChosenSkin);
    if (id.empty())
        return _economy.skins.front();
    const SkinDef* s = _economy.FindSkin(id);
    if (!s) {
        static thread_local std::string lastLogged;
        if (lastLogged != id) {
            lastLogged = id;
            engine::Log::Errorf("Shop: the chosen skin \"{}\" is not in the data; showing \"{}\"", id,
                                _economy.skins.front().id);
        }
        return _economy.skins.front();
    }
    return Owns(id) ? *s : _economy.skins.front();
}

// --- Daily reward ---

ShopCore::Reward ShopCore::DailyOffer() const {
    Reward r;
    const int days = static_cast<int>(_economy.dailyRewards.size());
    if (days == 0)
        return r;
    const int streak = _store->GetInt(Ids::Streak, 0);
    const std::int64_t today = Midnight(Now());
    if (streak <= 0) {
        r.streakDay = 1;
        r.available = true;
    } else {
        // The reference is a midnight and so is today: the difference is a whole number of days.
        const int since = _daily->GetCurrentDay(TimeService::FromTicks(today));
        if (since <= 0) {
            // Today's is taken, or the clock was set back to before it: nothing until a later day.
            r.streakDay = std::clamp(streak, 1, days);
            r.available = false;
        } else {
            r.streakDay = since == 1 ? (streak >= days ? days : streak + 1) : 1;
            r.available = true;
        }
    }
    r.amount = _economy.dailyRewards[static_cast<std::size_t>(r.streakDay - 1)];
    return r;
}

bool ShopCore::ClaimDaily(bool doubled) {
    const Reward r = DailyOffer();
    if (!r.available)
        return false;
    const std::int64_t amount = std::int64_t{r.amount} * (doubled ? 2 : 1);
    return Transact(EntryKind::Daily, std::to_string(r.streakDay) + ":" + std::to_string(Midnight(Now())),
                    amount);
}

// --- Time away ---

void ShopCore::OnMissing(double secondMissing) {
    if (!std::isfinite(secondMissing) || secondMissing <= 0)
        return;
    const std::int64_t now = Now();
    const double capSeconds = _economy.awayCapHours * 3600.0;
    const double missingTicks = std::min(secondMissing, capSeconds * 2 + 1) * TimeService::TicksPerSecond;
    const std::int64_t start = now - static_cast<std::int64_t>(missingTicks);
    // Time once paid for is never paid again, whatever the clock says later.
    const std::int64_t from =
        std::max(start, _store->GetLong(Ids::AwayPaidUpTo, std::numeric_limits<std::int64_t>::min()));
    if (from >= now)
        return;
    const double credit =
        static_cast<double>(TimeService::TicksBetween(from, now)) / TimeService::TicksPerSecond;
    if (credit < _economy.awayMinMinutes * 60.0)
        return;  // a stall or a short switch away
    const double pending = std::max(0.0, _store->GetDouble(Ids::AwaySeconds, 0.0));
    _store->SaveDouble(Ids::AwaySeconds, std::min(capSeconds, pending + credit));
    _store->SaveLong(Ids::AwayPaidUpTo, now);
}

ShopCore::Reward ShopCore::AwayOffer() const {
    Reward r;
    double seconds = _store->GetDouble(Ids::AwaySeconds, 0.0);
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    seconds = std::min(seconds, _economy.awayCapHours * 3600.0);
    r.awaySeconds = static_cast<std::int64_t>(seconds);
    const double amount = std::floor(seconds / 3600.0 * _economy.awayPerHour * IncomeFactor());
    r.amount = static_cast<int>(std::min(amount, 1e9));
    r.available = r.amount > 0 && seconds >= _economy.awayMinMinutes * 60.0;
    return r;
}

bool ShopCore::ClaimAway(bool doubled) {
    const Reward r = AwayOffer();
    if (!r.available)
        return false;
    // The entry carries the end of the time it pays for: a crash may lose the credit's own record
    // (it lives in the save store only), and the next start must not credit that time again.
    const std::int64_t paidUpTo = _store->GetLong(Ids::AwayPaidUpTo, 0);
    return Transact(EntryKind::Away, std::to_string(paidUpTo), std::int64_t{r.amount} * (doubled ? 2 : 1));
}

// --- The journal ---

bool ShopCore::Transact(EntryKind kind, std::string item, std::int64_t moneyChange) {
    Entry e;
    e.serial = _nextSerial++;
    e.kind = kind;
    e.item = std::move(item);
    e.money = std::clamp<std::int64_t>(moneyChange, -std::int64_t{std::numeric_limits<int>::max()},
                                       std::numeric_limits<int>::max());
    e.before = Money().Money();
    // 1. The intent, durable before anything moves.
    _journal.push_back(e);
    WriteJournal();
    // 2. The money, then the mark that it moved.
    Pay(_journal.back());
    // 3. The item; the entry goes once the save file holds it.
    Record(_journal.back());
    return true;
}

void ShopCore::Pay(Entry& e) {
    if (e.paid)
        return;
    const std::int64_t now = Money().Money();
    if (now == e.before) {
        const int amount = static_cast<int>(e.money < 0 ? -e.money : e.money);
        if (e.money < 0 && !Money().Decrement(amount))
            engine::Log::Errorf("Shop: entry {} could not take {} from {}", e.serial, amount, now);
        else if (e.money > 0)
            Money().Add(amount);
    } else if (now != e.before + e.money) {
        // Neither before nor after: something else moved the money in between (another copy of the
        // game, an edited file). The item is kept; the money is left as it is found.
        engine::Log::Errorf("Shop: entry {} expected the money at {} or {} but found {}; leaving it",
                            e.serial, e.before, e.before + e.money, now);
    }
    e.paid = true;
    WriteJournal();
}

void ShopCore::Record(const Entry& e) {
    if (_store->GetLong(Ids::Applied, 0) >= e.serial)
        return;
    switch (e.kind) {
        case EntryKind::Upgrade: {
            const auto parts = Split(e.item, ':');
            std::int64_t kind = 0, level = 0;
            if (parts.size() == 2 && ToInt64(parts[0], kind) && ToInt64(parts[1], level) && kind >= 0 &&
                kind < UpgradeKindCount && level >= 0 && level <= 1000) {
                const auto id = static_cast<std::uint16_t>(Ids::LevelBase + kind);
                _store->SaveInt(id, std::max(_store->GetInt(id, 0), static_cast<int>(level)));
            } else {
                engine::Log::Errorf("Shop: journal entry {} names no upgrade level: {}", e.serial, e.item);
            }
            break;
        }
        case EntryKind::Skin: {
            std::vector<std::string> owned = OwnedList();
            if (std::find(owned.begin(), owned.end(), e.item) == owned.end()) {
                owned.push_back(e.item);
                std::string text;
                for (const std::string& s : owned)
                    text += (text.empty() ? "" : ",") + s;
                _store->SaveString(Ids::OwnedSkins, text);
            }
            break;
        }
        case EntryKind::Daily: {
            const auto parts = Split(e.item, ':');
            std::int64_t day = 0, midnight = 0;
            if (parts.size() == 2 && ToInt64(parts[0], day) && ToInt64(parts[1], midnight) && day >= 1 &&
                day <= 1000) {
                _store->SaveInt(Ids::Streak, static_cast<int>(day));
                _daily->SetCurrentDay(TimeService::FromTicks(midnight));
            } else {
                engine::Log::Errorf("Shop: journal entry {} names no day: {}", e.serial, e.item);
            }
            break;
        }
        case EntryKind::Away: {
            std::int64_t paidUpTo = 0;
            if (ToInt64(e.item, paidUpTo)) {
                const std::int64_t known =
                    _store->GetLong(Ids::AwayPaidUpTo, std::numeric_limits<std::int64_t>::min());
                _store->SaveLong(Ids::AwayPaidUpTo, std::max(known, paidUpTo));
            } else {
                engine::Log::Errorf("Shop: journal entry {} names no time: {}", e.serial, e.item);
            }
            _store->SaveDouble(Ids::AwaySeconds, 0.0);
            break;
        }
    }
    // Last, so that a snapshot that holds the mark holds the item too (both are one file write).
    _store->SaveLong(Ids::Applied, e.serial);
}

void ShopCore::Settle() {
    ReadJournal();
    const std::int64_t applied = _store->GetLong(Ids::Applied, 0);
    if (applied < 0 || applied > kMaxSerial) {
        // A damaged file: a mark this high would make every later purchase look recorded already.
        engine::Log::Errorf("Shop: the save file's journal mark {} is damaged; starting it again", applied);
        _store->SaveLong(Ids::Applied, 0);
    }
    _nextSerial = std::max<std::int64_t>(_nextSerial, _store->GetLong(Ids::Applied, 0) + 1);
    for (Entry& e : _journal) {
        _nextSerial = std::max(_nextSerial, e.serial + 1);
        Pay(e);
        Record(e);
    }
}

void ShopCore::ConfirmJournal() {
    if (_journal.empty())
        return;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = _file->ReadBytes(_savePath);
    } catch (const std::exception&) {
        return;  // tried again on a later frame
    }
    DataSource onDisk;
    SavableThread::Parse(bytes, onDisk);
    std::int64_t applied = 0;
    for (std::size_t i = 0; i < onDisk.LongIds.size() && i < onDisk.Longs.size(); ++i)
        if (onDisk.LongIds[i] == Ids::Applied) {
            applied = onDisk.Longs[i];
            break;
        }
    const std::size_t before = _journal.size();
    std::erase_if(_journal, [&](const Entry& e) { return e.paid && e.serial <= applied; });
    if (_journal.size() != before)
        WriteJournal();
}

void ShopCore::WriteJournal() {
    std::string text;
    for (const Entry& e : _journal)
        text += fmt::format("{}|{}|{}|{}|{}|{};", e.serial, static_cast<char>(e.kind), e.item, e.money,
                            e.before, e.paid ? 1 : 0);
    if (text.empty())
        engine::Prefs::DeleteKey(JournalPrefsKey);
    else
        engine::Prefs::SetString(JournalPrefsKey, text);
}

void ShopCore::ReadJournal() {
    _journal.clear();
    for (const std::string& part : Split(engine::Prefs::GetString(JournalPrefsKey, ""), ';')) {
        const auto f = Split(part, '|');
        Entry e;
        std::int64_t paid = 0;
        const bool ok = f.size() == 6 && ToInt64(f[0], e.serial) && f[1].size() == 1 &&
                        std::string("USDA").find(f[1][0]) != std::string::npos && ToInt64(f[3], e.money) &&
                        ToInt64(f[4], e.before) && ToInt64(f[5], paid) && e.serial > 0 &&
                        e.serial <= kMaxSerial &&
                        // Amounts a 32-bit money can hold, so that their sums cannot overflow.
                        std::abs(e.money) <= kMaxAmount && std::abs(e.before) <= kMaxAmount;
        if (!ok) {
            engine::Log::Errorf("Shop: a damaged journal entry is left out: {}", part);
            continue;
        }
        e.kind = static_cast<EntryKind>(f[1][0]);
        e.item = f[2];
        e.paid = paid != 0;
        _journal.push_back(e);
    }
}

void ShopCore::Tick(float deltaTime) {
    // The detector stores the time on each of its ticks, and each store change rewrites the save
    // file (in the browser, a mirror pass to IndexedDB too): twice a second is plenty to tell a
    // suspend or the quit time, where every frame would be ten writes a second.
    const std::int64_t now = Now();
    if (!_detectorTicked || now < _lastDetectorTick ||
        TimeService::TicksBetween(_lastDetectorTick, now) >= TimeService::TicksPerSecond / 2) {
        _detectorTicked = true;
        _lastDetectorTick = now;
        _time->UpdateFromMono(deltaTime);
    }
    // The file follows the store within about 100 ms: a look every sixth frame is soon enough, and
    // a disk that refuses writes is not read sixty times a second meanwhile.
    if (!_journal.empty() && ++_framesSinceConfirm >= 6) {
        _framesSinceConfirm = 0;
        ConfirmJournal();
    }
}

void ShopCore::Flush() {
    _store->Dispose();
}
