#include "game/track/LevelGenerator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "engine/core/SceneSource.h"

namespace levelgen {
namespace {

// ---------------------------------------------------------------- whole-number helpers

/// splitmix64: small, fast, and the same sequence everywhere (no floating point anywhere in it).
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : _state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// A whole number from lo to hi, both included.
    int Range(int lo, int hi) {
        if (hi <= lo)
            return lo;
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
        return lo + static_cast<int>(Next() % span);
    }
    /// True with a chance of `thousandths` in a thousand.
    bool Chance(int thousandths) { return Range(0, 999) < thousandths; }
    template <class T>
    void Shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[static_cast<std::size_t>(Range(0, static_cast<int>(i) - 1))]);
    }

  private:
    std::uint64_t _state;
};

std::uint64_t SeedOf(const Entry& e) {
    Rng mix(kCampaignSeed ^ (static_cast<std::uint64_t>(e.level) * 0xD1B54A32D192ED03ull));
    mix.Next();
    return mix.Next() ^ (static_cast<std::uint64_t>(e.attempt) * 0x8CB92BA72F3D8DD7ull);
}

/// n × thousandths ÷ 1000, on 64 bits so no product overflows.
int Scale(int n, int thousandths) {
    return static_cast<int>(static_cast<std::int64_t>(n) * thousandths / 1000);
}

/// The nearest multiple of 5, at least 5 (gate operands people read at a glance).
int Round5(int v) {
    return std::max(5, (std::max(v, 0) + 2) / 5 * 5);
}

/// Thousandths of a scene unit as a number in the file (exact for every value used here).
engine::Json Units(int thousandths) {
    return engine::Json(static_cast<double>(thousandths) / 1000.0);
}
engine::Json Point(int x, int y, int z) {
    return engine::Json::array({Units(x), Units(y), Units(z)});
}

constexpr int kLargestCrowd = 5000;  // the crowd controller's own limit
constexpr int kStartCrowd = 9;
constexpr int kTrackWidth = 6000;
constexpr int kLane = 1300;
constexpr int kCrowdSpeed = 4;      // scene units a second
constexpr int kCarryAhead = 36000;  // how far a crowd of the usual size is carried ahead after a fight

// ---------------------------------------------------------------- the layout

int CostOf(const Stretch& s, int n) {
    switch (s.kind) {
        case Stretch::Kind::Platform:
            return 12 + s.count * (s.hp - 1);
        case Stretch::Kind::RotateBar:
        case Stretch::Kind::SlideBlock:
            return std::max(2, n / 10);
        case Stretch::Kind::Jump:
            return std::max(1, n / 20);
        default:
            return 0;
    }
}

/// Thousandths of a scene unit a stretch takes along the track (gate groups: the spacing).
int LengthOf(const Stretch& s, int gateSpacing) {
    switch (s.kind) {
        case Stretch::Kind::Gates:
            return gateSpacing;
        case Stretch::Kind::Coins:
            return 1200 * s.count + 4000;
        case Stretch::Kind::CoinArc:
            return 1500 + 1200 * s.lane + 4000;
        // After the fight the crowd is carried ahead by twice its spread (at most 40), so that stretch
        // stays free.
        case Stretch::Kind::Platform:
            return 42000;
        case Stretch::Kind::RotateBar:
            return 11000;  // room to steer back to the next gates
        case Stretch::Kind::SlideBlock:
            return 15000;  // the block sweeps the whole width: room to wait for it and steer after it
        case Stretch::Kind::Jump:
            return 20000;
        case Stretch::Kind::Zone:
            return 4000;
        case Stretch::Kind::TurnLeft:
        case Stretch::Kind::TurnRight:
            return 10000;
        case Stretch::Kind::Run:
            return s.length;
    }
    return 0;
}

Stretch Gates(std::string a, std::string b) {
    Stretch s;
    s.kind = Stretch::Kind::Gates;
    s.left = std::move(a);
    s.right = std::move(b);
    return s;
}

Stretch Of(Stretch::Kind kind) {
    Stretch s;
    s.kind = kind;
    return s;
}

/// The pieces other than gates a level holds, in the order they come.
std::vector<Stretch> Extras(const Difficulty& d, Rng& rng) {
    const int p = d.pressure;
    std::vector<Stretch> out;
    int platforms = 1 + (p >= 250 ? 1 : 0) + (p >= 600 && rng.Chance(500) ? 1 : 0);
    int hazards = 1 + p * 2 / 1000 + (rng.Chance(300) ? 1 : 0);
    int jumps = 1 + (rng.Chance(300 + p / 2) ? 1 : 0);
    int turnPairs = 1 + (rng.Chance(400 + p / 3) ? 1 : 0);
    int coinRows = 1 + (rng.Chance(600) ? 1 : 0);
    if (d.breather) {
        platforms = 1;
        hazards = std::max(1, hazards - 2);
        jumps = 1;
        turnPairs = 1;
    }
    for (int i = 0; i < platforms; ++i) {
        Stretch e = Of(Stretch::Kind::Platform);
        // Tougher enemies as the campaign goes on: more of the twelve take two hits, late ones three.
        e.count = std::min(12, Scale(12, p) + rng.Range(0, 2));
        e.hp = p >= 700 && rng.Chance(500) ? 3 : 2;
        if (d.breather)
            e.count /= 2;
        out.push_back(e);
    }
    for (int i = 0; i < hazards; ++i) {
        Stretch h = Of(rng.Chance(500) ? Stretch::Kind::RotateBar : Stretch::Kind::SlideBlock);
        if (h.kind == Stretch::Kind::RotateBar) {
            h.lane = rng.Range(-1, 1);
            h.speed = 120000 + Scale(60000, p) + rng.Range(0, 4) * 5000;  // degrees a second
        } else {
            h.speed = 2000 + Scale(1000, p) + rng.Range(0, 2) * 250;  // scene units a second
        }
        out.push_back(h);
    }
    for (int i = 0; i < jumps; ++i)
        out.push_back(Of(Stretch::Kind::Jump));
    for (int i = 0; i < coinRows; ++i) {
        Stretch c = Of(Stretch::Kind::Coins);
        c.count = rng.Range(4, 8);
        c.lane = rng.Range(-1, 1);
        out.push_back(c);
    }
    Stretch zone = Of(Stretch::Kind::Zone);
    zone.state = 1;  // Run: the units come out of whatever they were doing
    out.push_back(zone);
    // Turns are written as left for now; their side is picked as they are laid (the track never runs back).
    for (int i = 0; i < 2 * turnPairs; ++i) {
        Stretch t = Of(Stretch::Kind::TurnLeft);
        // Tighter bends later on: the curve is pulled toward the corner.
        t.sharpness = 500 - Scale(250, p) + rng.Range(0, 2) * 50;
        out.push_back(t);
    }
    rng.Shuffle(out);
    return out;
}

/// Gives each turn its side and keeps the rules the hand-made levels keep: jumps only while the
/// track runs along +z (a jump's arc follows the world z axis), never right after a platform (the
/// crowd is carried ahead after the fight), and the track never heads back toward the start.
std::vector<Stretch> Ordered(std::vector<Stretch> in, Rng& rng) {
    std::vector<Stretch> out;
    std::vector<Stretch> waiting;  // jumps held back until the track runs along +z again
    int heading = 0;               // 0 along +z, 90 right (+x), 270 left (-x)
    for (Stretch& s : in) {
        const bool turn = s.kind == Stretch::Kind::TurnLeft || s.kind == Stretch::Kind::TurnRight;
        if (s.kind == Stretch::Kind::Jump &&
            (heading != 0 || (!out.empty() && out.back().kind == Stretch::Kind::Platform))) {
            waiting.push_back(s);
            continue;
        }
        if (turn) {
            const bool right = heading == 0 ? rng.Chance(500) : heading == 270;
            s.kind = right ? Stretch::Kind::TurnRight : Stretch::Kind::TurnLeft;
            heading = (heading + (right ? 90 : 270)) % 360;
        }
        out.push_back(s);
        if (heading == 0 && !waiting.empty() && out.back().kind != Stretch::Kind::Platform) {
            out.push_back(waiting.back());
            waiting.pop_back();
        }
    }
    if (heading != 0) {
        Stretch back = Of(heading == 90 ? Stretch::Kind::TurnLeft : Stretch::Kind::TurnRight);
        back.sharpness = 500;
        out.push_back(back);
    }
    for (const Stretch& j : waiting) {
        if (!out.empty() && out.back().kind == Stretch::Kind::Platform) {
            Stretch run = Of(Stretch::Kind::Run);
            run.length = 4000;
            out.push_back(run);
        }
        out.push_back(j);
    }
    return out;
}

bool IsTurn(const Stretch& s) {
    return s.kind == Stretch::Kind::TurnLeft || s.kind == Stretch::Kind::TurnRight;
}

std::string Code(char op, int n) {
    return std::string(1, op) + std::to_string(n);
}

}  // namespace

// ---------------------------------------------------------------- entries

bool ParseArgument(std::string_view argument, Entry& out, std::string& why) {
    auto number = [&](std::string_view text, int lo, int hi, const char* what, int& value) {
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (text.empty() || ec != std::errc() || ptr != end) {
            why = std::string("the ") + what + " is not a whole number: '" + std::string(text) + "'";
            return false;
        }
        if (value < lo || value > hi) {
            why = std::string("the ") + what + " " + std::to_string(value) + " is not from " +
                  std::to_string(lo) + " to " + std::to_string(hi);
            return false;
        }
        return true;
    };
    const auto colon = argument.find(':');
    Entry e;
    if (!number(argument.substr(0, colon), 1, kMaxLevel, "level number", e.level))
        return false;
    if (colon != std::string_view::npos &&
        !number(argument.substr(colon + 1), 0, kMaxAttempt, "attempt", e.attempt))
        return false;
    out = e;
    return true;
}

bool ParseEntry(std::string_view entry, Entry& out, std::string& why) {
    std::string_view kind, argument;
    if (!engine::SplitSceneEntry(entry, kind, argument) || kind != kEntryKind) {
        why = "not a generated level entry (" + std::string(kEntryKind) + ":N or " + kEntryKind + ":N:A)";
        return false;
    }
    return ParseArgument(argument, out, why);
}

std::string EntryText(const Entry& e) {
    std::string s = std::string(kEntryKind) + ":" + std::to_string(e.level);
    if (e.attempt != 0)
        s += ":" + std::to_string(e.attempt);
    return s;
}

// ---------------------------------------------------------------- difficulty

Difficulty DifficultyOf(int level) {
    Difficulty d;
    // The hand-made campaign's last level asks about 0.8 of the gates; the generated ones go on
    // from there to the harshest gates by level 83, while the other pieces keep growing to 200.
    d.gates = std::clamp(700 + (level - 13) * 300 / 70, 0, 1000);
    d.pressure = std::clamp((level - 13) * 1000 / 187, 0, 1000);
    // Every seventh level is a breather: milder gates, fewer and softer pieces, a shorter run.
    d.breather = level % 7 == 0;
    if (d.breather) {
        d.gates = std::max(0, d.gates - 250);
        d.pressure /= 2;
    }
    return d;
}

int ApplyGate(std::string_view code, int n) {
    if (code.size() < 2)
        return n;
    int c = 0;
    std::from_chars(code.data() + 1, code.data() + code.size(), c);
    c = std::max(c, 0);
    switch (code[0]) {
        case '+':
            return std::min(kLargestCrowd, n + c);
        case '-':
            return std::max(n - c, 0);
        case 'x':
            return c > 1 ? static_cast<int>(std::min<std::int64_t>(kLargestCrowd, std::int64_t{n} * c)) : n;
        case '/':
            return c != 0 ? n - n / c : n;
        default:
            return n;
    }
}

// ---------------------------------------------------------------- the plan

Plan MakePlan(const Entry& entry) {
    Plan plan;
    plan.level = entry.level;
    plan.attempt = entry.attempt;
    plan.difficulty = DifficultyOf(entry.level);
    const Difficulty& d = plan.difficulty;
    Rng rng(SeedOf(entry));

    std::vector<Stretch> extras = Extras(d, rng);
    plan.gateSpacing = d.breather ? 11000 : 10000 - Scale(1500, d.pressure);

    // As many gate groups as fill the time aimed at: running at the crowd's speed, about 8 s a
    // platform fight and 14 s for the finish and the boss. A level keeps at least three more groups
    // than other pieces, so that the gates between them can rebuild the crowd; pieces that do not
    // fit are left out, one of a kind that comes twice first.
    const int target = d.breather ? rng.Range(68, 78) : rng.Range(75, 92);
    int groups = 0, fights = 0;
    for (;;) {
        int extrasLength = 0;
        fights = 0;
        for (const Stretch& s : extras) {
            extrasLength += LengthOf(s, plan.gateSpacing);
            fights += s.kind == Stretch::Kind::Platform ? 1 : 0;
        }
        // A fight's 8 s are bought back by the carry ahead after it: the crowd skips most of the
        // platform's stretch.
        const int runLength = (target - 14 - 8 * fights) * kCrowdSpeed * 1000 - 8000 - 6000 - 9500 -
                              extrasLength + fights * kCarryAhead;
        groups = std::min(20, runLength / plan.gateSpacing);
        if (groups >= static_cast<int>(extras.size()) + 3)
            break;
        // Drop the last piece whose kind comes more than once (turns stay: they come in pairs).
        std::size_t drop = extras.size();
        for (std::size_t i = extras.size(); i-- > 0 && drop == extras.size();) {
            const auto same = std::count_if(extras.begin(), extras.end(),
                                            [&](const Stretch& o) { return o.kind == extras[i].kind; });
            if (same > 1 && extras[i].kind != Stretch::Kind::TurnLeft)
                drop = i;
        }
        if (drop == extras.size())
            break;
        extras.erase(extras.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    groups = std::max(groups, 6);
    // No fight among the first three pieces: the crowd has had too few gates to grow by then.
    for (std::size_t i = 0; i < std::min<std::size_t>(3, extras.size()); ++i)
        if (extras[i].kind == Stretch::Kind::Platform)
            for (std::size_t j = extras.size(); j-- > 3;)
                if (extras[j].kind != Stretch::Kind::Platform) {
                    std::swap(extras[i], extras[j]);
                    break;
                }
    extras = Ordered(std::move(extras), rng);

    // Elements go between gate groups, spread evenly, none before the second group; the coin arc
    // comes early, while the track still runs straight out of the start.
    std::vector<std::vector<Stretch>> slots(static_cast<std::size_t>(groups) + 1);
    const int k = static_cast<int>(extras.size());
    for (int i = 0; i < k; ++i) {
        const int slot = 1 + (2 * i + 1) * (groups - 1) / (2 * std::max(1, k));
        slots[static_cast<std::size_t>(slot)].push_back(extras[static_cast<std::size_t>(i)]);
    }
    {
        // After the first or the second group, as long as no turn comes before it; rows of four to
        // six coins, two or three rows.
        Stretch arc = Of(Stretch::Kind::CoinArc);
        arc.count = rng.Range(4, 6);
        arc.lane = 2 + (rng.Chance(400) ? 1 : 0);  // rows of the arc
        const bool straight = std::none_of(slots[1].begin(), slots[1].end(), IsTurn);
        const std::size_t at = straight && groups > 2 && rng.Chance(500) ? 2 : 1;
        slots[at].insert(slots[at].begin(), arc);
    }

    // The gates, laid out as a designer would with a pocket calculator: the crowd the best choices
    // leave stays within a band, and the wrong gate of a pair costs more as the gates' difficulty rises.
    // A crowd of more than about 200 is a column longer than two gate groups: its tail is still
    // steering round the last hazard while its head meets the next gates, so the band stays below.
    const int low = 50 + Scale(20, d.pressure), high = 150 + Scale(30, d.pressure);
    const int dg = d.gates;
    int n = kStartCrowd;
    for (int g = 0; g < groups; ++g) {
        for (const Stretch& s : slots[static_cast<std::size_t>(g)]) {
            plan.stretches.push_back(s);
            n = std::max(0, n - CostOf(s, n));
        }
        // The pieces right after this group must leave a crowd to work with.
        int ahead = 0;
        for (const Stretch& s : slots[static_cast<std::size_t>(g) + 1])
            ahead += CostOf(s, n);
        std::string good, weak;
        if (n - ahead < low) {  // grow: two gains, one better; later, a trap among them
            good = rng.Chance(n < 40 ? 700 : 500)
                       ? "x2"
                       : Code('+', Round5(Scale(std::max(n, 12), rng.Range(800, 1400))));
            weak = rng.Chance(dg * 600 / 1000) ? Code('-', Round5(Scale(n, rng.Range(200, 200 + dg / 2))))
                                               : Code('+', Round5(Scale(n, 300)));
        } else if (n > high && dg >= 200) {  // drain: two costs, one smaller
            good = rng.Chance(500) ? "/2" : Code('-', Round5(Scale(n, rng.Range(200, 400))));
            weak = Code('-', Round5(Scale(n, rng.Range(300 + dg * 3 / 10, 400 + dg * 6 / 10))));
            if (rng.Range(0, 999) > 200 + dg * 8 / 10)
                weak = good != "/3" ? "/3" : "/2";
        } else if (n > high) {
            good = Code('+', Round5(Scale(n, 100)));
            weak = "/3";
        } else {  // trade: a gain against a cost
            good = rng.Chance(500) && 2 * n <= high + high / 4
                       ? "x2"
                       : Code('+', Round5(Scale(n, rng.Range(300, 700))));
            weak = Code('-', Round5(Scale(n, rng.Range(200, 300 + dg * 7 / 10))));
            if (rng.Range(0, 999) > 200 + dg * 8 / 10)
                weak = rng.Chance(500) ? "/2" : "/3";
        }
        // For two groups after a bar turning on one lane the better gate stands on the other side,
        // so that steering round the bar (the crowd's tail included) does not cost the choice.
        int barLane = 0;
        for (int back = std::max(0, g - 1); back <= g; ++back)
            for (const Stretch& s : slots[static_cast<std::size_t>(back)])
                barLane = s.kind == Stretch::Kind::RotateBar ? s.lane : barLane;
        const bool betterLeft = ApplyGate(good, n) >= ApplyGate(weak, n);
        if (barLane != 0 ? (barLane < 0) == betterLeft : rng.Chance(500))
            std::swap(good, weak);
        n = std::max(ApplyGate(good, n), ApplyGate(weak, n));
        plan.stretches.push_back(Gates(good, weak));
    }
    for (const Stretch& s : slots[static_cast<std::size_t>(groups)]) {
        plan.stretches.push_back(s);
        n = std::max(0, n - CostOf(s, n));
    }
    plan.bestCrowd = n;

    // The boss: its blows over the fight add up to a share of the best crowd, from a quarter at the
    // first generated level to about three fifths at the last; its blows also hit harder and faster.
    // The fight lasts about health ÷ 10 of the crowd's blows, one a second.
    const int share = d.breather ? Scale(250 + Scale(350, d.pressure), 700) : 250 + Scale(350, d.pressure);
    plan.bossTakeCount = 10 + Scale(10, d.pressure);
    plan.bossCoolDown = 1200 - Scale(200, d.pressure);
    // Its look: larger as the campaign goes on (within what keeps the bars clear of the bodies), in one
    // of a few colours.
    plan.bossSize = std::min(1450, 950 + Scale(400, d.pressure) + rng.Range(0, 2) * 50);
    static constexpr std::array<std::array<int, 3>, 6> kColours = {{{850, 200, 200},
                                                                    {600, 250, 800},
                                                                    {250, 650, 300},
                                                                    {900, 550, 150},
                                                                    {250, 450, 850},
                                                                    {450, 450, 450}}};
    plan.bossColour = kColours[static_cast<std::size_t>(rng.Range(0, static_cast<int>(kColours.size()) - 1))];
    const std::int64_t damage = static_cast<std::int64_t>(n) * share / 1000;
    plan.bossHealth = static_cast<int>(
        std::clamp<std::int64_t>(damage * 10 * plan.bossCoolDown / (plan.bossTakeCount * 1000), 40, 400));

    int length = 8000 + 6000;
    for (const Stretch& s : plan.stretches)
        length += LengthOf(s, plan.gateSpacing);
    plan.length = length;
    plan.estimatedSeconds = (length - fights * kCarryAhead) / (kCrowdSpeed * 1000) + 8 * fights + 14;
    return plan;
}

std::string Describe(const Plan& plan) {
    std::string out;
    auto lane = [](int l) { return l < 0 ? "L" : l > 0 ? "R" : "M"; };
    for (const Stretch& s : plan.stretches) {
        if (!out.empty())
            out += ' ';
        switch (s.kind) {
            case Stretch::Kind::Gates:
                out += s.left + "|" + s.right;
                break;
            case Stretch::Kind::Coins:
                out += "C" + std::to_string(s.count) + lane(s.lane);
                break;
            case Stretch::Kind::CoinArc:
                out += "A" + std::to_string(s.count) + "x" + std::to_string(s.lane);
                break;
            case Stretch::Kind::Platform:
                out += "E12";
                if (s.count > 0)
                    out += "+" + std::to_string(s.count) + (s.hp > 2 ? "h" + std::to_string(s.hp) : "");
                break;
            case Stretch::Kind::RotateBar:
                out += std::string("R") + lane(s.lane);
                break;
            case Stretch::Kind::SlideBlock:
                out += "M";
                break;
            case Stretch::Kind::Jump:
                out += "J";
                break;
            case Stretch::Kind::Zone:
                out += "Z";
                break;
            case Stretch::Kind::TurnLeft:
                out += "TL";
                break;
            case Stretch::Kind::TurnRight:
                out += "TR";
                break;
            case Stretch::Kind::Run:
                out += "~" + std::to_string(s.length / 1000);
                break;
        }
    }
    return out;
}

// ---------------------------------------------------------------- the scene

namespace {

/// Where the track runs: straights joined by quarter turns. A straight has an origin, a heading
/// (0 along +z, 90 along +x, 270 along -x) and a distance along it; all in thousandths.
struct Path {
    int ox = 0, oz = 0, heading = 0;
    int z = 8000;  // room to start
    int pieceStart = -7000;
    struct Piece {
        int ox, oz, heading, from, to;
    };
    std::vector<Piece> pieces;

    int Sin() const { return heading == 90 ? 1 : heading == 270 ? -1 : 0; }
    int Cos() const { return heading == 0 ? 1 : heading == 180 ? -1 : 0; }
    std::pair<int, int> At(int x, int along) const {
        return {ox + x * Cos() + along * Sin(), oz - x * Sin() + along * Cos()};
    }
    engine::Json Place(int x, int along, int y = 0) const {
        auto [wx, wz] = At(x, along);
        return Point(wx, y, wz);
    }
    engine::Json Rotation(int extra = 0) const {
        return engine::Json::array({0, (heading + extra) % 360, 0});
    }
    void EndPiece(int end) {
        if (end > pieceStart)
            pieces.push_back({ox, oz, heading, pieceStart, end});
    }
    void Gap(int a, int b) {
        EndPiece(a);
        pieceStart = b;
    }
    /// A quarter turn 3 ahead; the next straight starts 3 past the corner. Returns the corner.
    std::pair<int, int> Turn(bool right) {
        const auto corner = At(0, z + 3000);
        EndPiece(z);
        heading = (heading + (right ? 90 : 270)) % 360;
        ox = corner.first + 3000 * Sin();
        oz = corner.second + 3000 * Cos();
        z = 4000;
        pieceStart = 0;
        return corner;
    }
};

engine::Json Placed(const std::string& prefab, const std::string& name, engine::Json position,
                    engine::Json rotation = nullptr, engine::Json overrides = nullptr) {
    engine::Json o = {
        {"prefab", "prefabs/" + prefab + ".json"}, {"name", name}, {"position", std::move(position)}};
    if (!rotation.is_null() && rotation != engine::Json::array({0, 0, 0}))
        o["rotation"] = std::move(rotation);
    if (!overrides.is_null())
        o["overrides"] = std::move(overrides);
    return o;
}

const char* GateKind(char op) {
    switch (op) {
        case '+':
            return "Appendor";
        case '-':
            return "Reducer";
        case 'x':
            return "Factor";
        default:
            return "Divider";
    }
}

engine::Json Gate(const std::string& code, int x) {
    const std::string kind = GateKind(code[0]);
    int count = 0;
    std::from_chars(code.data() + 1, code.data() + code.size(), count);
    return {
        {"name", x < 0 ? "Left" : "Right"},
        {"position", Point(x, 0, 0)},
        {"children",
         engine::Json::array(
             {{{"prefab", "prefabs/" + kind + ".json"},
               {"name", kind},
               {"overrides", engine::Json::array({{{"type", kind}, {"fields", {{"_count", count}}}}})}}})}};
}

const char* StateName(int state) {
    static const char* names[] = {"None", "Run", "Fly", "Idie", "Attack", "Dance", "Knock"};
    return state >= 0 && state < 7 ? names[state] : "Run";
}

}  // namespace

engine::Json BuildScene(const Plan& plan) {
    using engine::Json;
    const Json camera = {{"ref", "rig"}, {"path", "Main Camera"}};
    Json objects = Json::array();
    objects.push_back({{"id", "system"}, {"prefab", "prefabs/System.json"}, {"name", "System"}});
    objects.push_back({{"prefab", "prefabs/LevelUi.json"}, {"name", "LevelUi"}});
    objects.push_back(
        {{"id", "rig"},
         {"prefab", "prefabs/CameraRig.json"},
         {"name", "CameraRig"},
         {"overrides",
          Json::array({{{"path", "StateDrivenCamera/CM Jump"},
                        {"type", "engine::VirtualCamera"},
                        {"fields", {{"follow", {{"ref", "crowd"}, {"path", "TrackPoint/Lead"}}}}}}})}});
    objects.push_back(
        {{"id", "light"}, {"name", "Directional Light"}, {"rotation", Json::array({50, -30, 0})}});
    objects.push_back(
        {{"id", "crowd"},
         {"prefab", "prefabs/Crowd.json"},
         {"name", "Crowd"},
         {"position", Json::array({0, 0, 0})},
         {"overrides", Json::array({{{"type", "PlayerController"},
                                     {"fields",
                                      {{"_targetGroupController", {{"ref", "rig"}, {"path", "TargetGroup"}}},
                                       {"_takeCount", 10},
                                       {"_coolDownAttack", 1}}}}})}});
    objects.push_back(
        Placed("InfoUnits", "InfoUnits", Json::array({0, 0, 0}), nullptr,
               Json::array({{{"type", "InfoUnits"},
                             {"fields", {{"playerController", {{"ref", "crowd"}}}, {"_camera", camera}}}}})));
    objects.push_back(Placed("Effect", "Effect", Json::array({0, 0, 0})));

    Path path;
    int gates = 0, coins = 0, arcs = 0, platforms = 0, bars = 0, blocks = 0, jumps = 0, zones = 0, turns = 0;
    for (const Stretch& s : plan.stretches) {
        const int z = path.z;
        switch (s.kind) {
            case Stretch::Kind::Gates: {
                Json group = {{"name", "Gates" + std::to_string(++gates)},
                              {"position", path.Place(0, z)},
                              {"components", Json::array({{{"type", "RootBonus"}}})},
                              {"children", Json::array({Gate(s.left, -kLane), Gate(s.right, kLane)})}};
                if (path.heading != 0)
                    group["rotation"] = path.Rotation();
                objects.push_back(std::move(group));
                path.z += plan.gateSpacing;
                break;
            }
            case Stretch::Kind::Coins: {
                ++coins;
                for (int i = 0; i < s.count; ++i)
                    objects.push_back(Placed("Coin", "Coin" + std::to_string(coins) + "_" + std::to_string(i),
                                             path.Place(s.lane * kLane, z + 1200 * i), path.Rotation()));
                path.z += LengthOf(s, plan.gateSpacing);
                break;
            }
            case Stretch::Kind::CoinArc: {
                // Semicircle lays its copies around the world origin, so an arc stands on the first
                // straight, which runs out of the origin along +z: each row a shallow arc across the
                // track, `radius` ahead of the start. Its half-width of about 2.2 takes 2 × 2.2 ÷ radius
                // radians, written in whole degrees.
                const std::string id = "arcCoin" + std::to_string(++arcs);
                const int radius = z + 1500;
                const int span = std::max(4, 252000 / std::max(radius, 1000) / 2 * 2);
                objects.push_back({{"id", id},
                                   {"prefab", "prefabs/Coin.json"},
                                   {"name", "CoinArcOrigin" + std::to_string(arcs)},
                                   {"position", Point(0, 0, z)}});
                Json rows = Json::array();
                for (int r = 0; r < s.lane; ++r)
                    rows.push_back(s.count - 1);
                objects.push_back({{"name", "CoinArc" + std::to_string(arcs)},
                                   {"position", Point(0, 0, radius)},
                                   {"components", Json::array({{{"type", "Semicircle"},
                                                                {"fields",
                                                                 {{"countsLine", rows},
                                                                  {"origin", {{"ref", id}}},
                                                                  {"radius", Units(radius)},
                                                                  {"stepZ", 1.2},
                                                                  {"positions", "CoinArc"},
                                                                  {"MAXANGLE", span},
                                                                  {"startAngle", -span / 2}}}}})}});
                path.z += LengthOf(s, plan.gateSpacing);
                break;
            }
            case Stretch::Kind::Platform: {
                Json overrides = Json::array(
                    {{{"path", "InfoEnemy"}, {"type", "InfoEnemy"}, {"fields", {{"_camera", camera}}}}});
                for (int i = 0; i < s.count; ++i)
                    overrides.push_back({{"path", "Enemies/Enemy" + std::to_string(i)},
                                         {"type", "Enemy"},
                                         {"fields", {{"hp", s.hp}}}});
                objects.push_back(Placed("EnemyPlatform", "EnemyPlatform" + std::to_string(++platforms),
                                         path.Place(0, z + 2000), path.Rotation(), std::move(overrides)));
                path.z += LengthOf(s, plan.gateSpacing);
                break;
            }
            case Stretch::Kind::RotateBar:
                objects.push_back(
                    Placed("RotateHazard", "RotateHazard" + std::to_string(++bars),
                           path.Place(s.lane * kLane, z + 1000), path.Rotation(),
                           Json::array({{{"type", "Rotate"}, {"fields", {{"_speed", Units(s.speed)}}}}})));
                path.z += LengthOf(s, plan.gateSpacing);
                break;
            case Stretch::Kind::SlideBlock:
                objects.push_back(
                    Placed("MoveHazard", "MoveHazard" + std::to_string(++blocks), path.Place(0, z + 1000),
                           path.Rotation(90),
                           Json::array({{{"type", "Move"}, {"fields", {{"_speed", Units(s.speed)}}}}})));
                path.z += LengthOf(s, plan.gateSpacing);
                break;
            case Stretch::Kind::Jump: {
                path.Gap(z + 3750, z + 14250);
                objects.push_back(Placed("JumpRamp", "JumpRamp" + std::to_string(++jumps),
                                         path.Place(0, z + 3000), path.Rotation()));
                // Debris drifting down into the pit on either side of the gap, high enough to be seen
                // falling as the crowd comes near (it reaches them after about z ÷ 4 s; they sink 0.5 a
                // second).
                for (int side = -1; side <= 1; side += 2) {
                    const int height = 4000 + z / 6;
                    Json debris = {
                        {"name", "Debris" + std::to_string(jumps) + (side < 0 ? "L" : "R")},
                        {"position", path.Place(side * 4600, z + 9000, height)},
                        {"rotation", Json::array({20, 35 * side, 10})},
                        {"scale", Json::array({0.7, 0.7, 0.7})},
                        {"components",
                         Json::array(
                             {{{"type", "engine::MeshFilter"}, {"fields", {{"mesh", "Cube"}}}},
                              {{"type", "engine::MeshRenderer"}, {"fields", {{"material", "HazardDark"}}}},
                              {{"type", "Droping"},
                               {"fields",
                                {{"speed", 0.5},
                                 {"direction", Json::array({0, 0, 0})},
                                 {"rotation", Json::array({0, 90 * side, 45})}}}}})}};
                    objects.push_back(std::move(debris));
                }
                path.z += LengthOf(s, plan.gateSpacing);
                break;
            }
            case Stretch::Kind::Zone:
                objects.push_back(Placed("AnimationZone", "AnimationZone" + std::to_string(++zones),
                                         path.Place(0, z + 1000), path.Rotation(),
                                         Json::array({{{"type", "TriggerAnimation"},
                                                       {"fields", {{"_state", StateName(s.state)}}}}})));
                path.z += LengthOf(s, plan.gateSpacing);
                break;
            case Stretch::Kind::TurnLeft:
            case Stretch::Kind::TurnRight: {
                const bool right = s.kind == Stretch::Kind::TurnRight;
                const Json rotation = path.Rotation();
                const auto corner = path.Turn(right);
                Json overrides = nullptr;
                if (s.sharpness != 500 && s.sharpness > 0)
                    overrides =
                        Json::array({{{"type", "Turn"}, {"fields", {{"_bezier", Units(s.sharpness)}}}}});
                objects.push_back(Placed(right ? "TurnRight" : "TurnLeft", "Turn" + std::to_string(++turns),
                                         Point(corner.first, 0, corner.second), rotation,
                                         std::move(overrides)));
                break;
            }
            case Stretch::Kind::Run:
                path.z += s.length;
                break;
        }
    }
    const int trackEnd = path.z + 6000;
    path.EndPiece(trackEnd);
    for (std::size_t i = 0; i < path.pieces.size(); ++i) {
        const Path::Piece& p = path.pieces[i];
        Path at;
        at.ox = p.ox;
        at.oz = p.oz;
        at.heading = p.heading;
        // The middle, in thousandths: the two ends are whole thousandths, so half their sum is too
        // within half a thousandth; the length is exact.
        const int mid = (p.from + p.to) / 2;
        objects.push_back(
            {{"name", i == 0 ? std::string("Track") : "Track" + std::to_string(i + 1)},
             {"position", at.Place(0, mid, -50)},
             {"rotation", at.Rotation()},
             {"scale", Json::array({Units(kTrackWidth), 0.1, Units(p.to - p.from)})},
             {"components",
              Json::array({{{"type", "engine::MeshFilter"}, {"fields", {{"mesh", "Cube"}}}},
                           {{"type", "engine::MeshRenderer"}, {"fields", {{"material", "Track"}}}}})}});
    }
    objects.push_back(
        {{"id", "arena"},
         {"prefab", "prefabs/BossArena.json"},
         {"name", "BossArena"},
         {"position", path.Place(0, trackEnd)},
         {"rotation", path.Rotation()},
         {"overrides",
          Json::array({{{"path", "Mutant"},
                        {"type", "Mutant"},
                        {"fields",
                         {{"_camera", camera},
                          {"_maxHealth", plan.bossHealth},
                          {"_takeCount", plan.bossTakeCount},
                          {"_coolDown", Units(plan.bossCoolDown)},
                          {"_size", Units(plan.bossSize)},
                          {"_color", Json::array({Units(plan.bossColour[0]), Units(plan.bossColour[1]),
                                                  Units(plan.bossColour[2]), 1})}}}}})}});
    return {{"objects", std::move(objects)}};
}

engine::Json Generate(const Entry& entry) {
    return BuildScene(MakePlan(entry));
}

namespace {
// The loader asks for "levelgen:..." entries of the scene list.
[[maybe_unused]] const bool kRegistered = [] {
    engine::RegisterSceneSource(kEntryKind,
                                [](std::string_view argument, std::string& text, std::string& why) {
                                    Entry e;
                                    if (!ParseArgument(argument, e, why))
                                        return false;
                                    text = Generate(e).dump();
                                    return true;
                                });
    return true;
}();
}  // namespace

}  // namespace levelgen
