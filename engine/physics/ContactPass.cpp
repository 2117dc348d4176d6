#include "engine/physics/ContactPass.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

inline std::uint64_t Mix(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return k;
}

constexpr std::int64_t kCellLimit = (std::int64_t(1) << 29);

}  // namespace

ContactPass::ContactPass() {
    std::fill(std::begin(layerMask_), std::end(layerMask_), 0xffffffffu);
    slots_.resize(1024);
}

std::int64_t ContactPass::CellCoord(float v) const {
    float c = std::floor(v / cellSize_);
    if (!(c > -float(kCellLimit)))  // also catches NaN
        return -kCellLimit;
    if (c > float(kCellLimit))
        return kCellLimit;
    return std::int64_t(c);
}

std::int32_t ContactPass::FindCell(std::uint64_t key) const {
    if (dense_) {
        std::int64_t x = std::int64_t(key >> 32) - denseX0_, z = std::int64_t(key & 0xffffffffu) - denseZ0_;
        if (x < 0 || x >= denseW_ || z < 0 || z >= denseH_)
            return -1;
        return denseCell_[std::size_t(x * denseH_ + z)];
    }
    if (cellTable_.empty())
        return -1;
    std::size_t mask = cellTable_.size() - 1;
    for (std::size_t h = Mix(key) & mask;; h = (h + 1) & mask) {
        const CellSlot& slot = cellTable_[h];
        if (slot.cell < 0 || slot.key == key)
            return slot.cell;
    }
}

bool ContactPass::AllowedPair(const ContactFilter& fa, const ContactFilter& fb) const {
    // Two things without a body never meet (neither is moved by physics), nor do two colliders of
    // one compound body.
    if (fa.body == fb.body)
        return false;
    return (layerMask_[fa.layer] >> fb.layer) & 1u;
}

void ContactPass::BuildCells() {
    // Counting sort by cell: each small shape finds (or opens) its cell in a hash table, then the
    // shapes are laid out cell by cell. Linear in the number of shapes whatever the motion, and
    // stable (index order within a cell), so a run is repeatable.
    cells_.clear();
    cellOf_.resize(order_.size());
    sorted_.resize(order_.size());
    // Where the shapes cover a compact area (a crowd on a track) the cells are a plain array over
    // it; a few shapes spread far apart use the hash table instead.
    std::int64_t x0 = std::numeric_limits<std::int64_t>::max(), z0 = x0, x1 = -1, z1 = -1;
    for (std::uint32_t i : order_) {
        std::int64_t x = std::int64_t(keys_[i] >> 32), z = std::int64_t(keys_[i] & 0xffffffffu);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        z0 = std::min(z0, z);
        z1 = std::max(z1, z);
    }
    dense_ = !order_.empty() && double(x1 - x0 + 1) * double(z1 - z0 + 1) <= 4.0 * double(order_.size()) + 64;
    if (dense_) {
        denseX0_ = x0;
        denseZ0_ = z0;
        denseW_ = x1 - x0 + 1;
        denseH_ = z1 - z0 + 1;
        const std::size_t area = std::size_t(denseW_ * denseH_);
        denseCount_.assign(area, 0);
        for (std::size_t k = 0; k < order_.size(); ++k) {
            std::uint64_t key = keys_[order_[k]];
            std::size_t at = std::size_t((std::int64_t(key >> 32) - x0) * denseH_ +
                                         (std::int64_t(key & 0xffffffffu) - z0));
            cellOf_[k] = std::uint32_t(at);
            ++denseCount_[at];
        }
        denseCell_.assign(area, -1);
        std::uint32_t at = 0;
        for (std::size_t c = 0; c < area; ++c) {
            if (!denseCount_[c])
                continue;
            denseCell_[c] = std::int32_t(cells_.size());
            std::uint64_t key = (std::uint64_t(x0 + std::int64_t(c) / denseH_) << 32) |
                                std::uint64_t(z0 + std::int64_t(c) % denseH_);
            cells_.push_back(Cell{key, at, at});
            at += denseCount_[c];
        }
        for (std::size_t k = 0; k < order_.size(); ++k)
            sorted_[cells_[std::size_t(denseCell_[cellOf_[k]])].end++] = order_[k];
        order_.swap(sorted_);
        PackShapes();
        return;
    }
    std::size_t cap = 16;
    while (cap < order_.size() * 2)
        cap <<= 1;
    cellTable_.assign(cap, CellSlot{0, -1});
    const std::size_t mask = cap - 1;
    for (std::size_t k = 0; k < order_.size(); ++k) {
        std::uint64_t key = keys_[order_[k]];
        std::size_t h = Mix(key) & mask;
        for (;; h = (h + 1) & mask) {
            CellSlot& slot = cellTable_[h];
            if (slot.cell < 0) {
                slot.key = key;
                slot.cell = std::int32_t(cells_.size());
                cells_.push_back(Cell{key, 0, 0});
            }
            if (slot.key == key) {
                cellOf_[k] = std::uint32_t(slot.cell);
                ++cells_[std::size_t(slot.cell)].end;
                break;
            }
        }
    }
    std::uint32_t at = 0;
    for (Cell& c : cells_) {
        std::uint32_t count = c.end;
        c.begin = c.end = at;
        at += count;
    }
    for (std::size_t k = 0; k < order_.size(); ++k)
        sorted_[cells_[cellOf_[k]].end++] = order_[k];
    order_.swap(sorted_);
    PackShapes();
}

void ContactPass::PackShapes() {
    // What the inner loops read, in cell order: they then walk contiguous memory.
    packed_.resize(order_.size());
    for (std::size_t k = 0; k < order_.size(); ++k) {
        const geom::WorldShape& s = shapes_[order_[k]];
        Packed& pk = packed_[k];
        pk.box = Bounds{s.lo, s.hi};
        pk.upright = s.kind == geom::ShapeKind::Capsule && s.a.x == s.b.x && s.a.z == s.b.z;
        pk.cx = s.a.x;
        pk.cz = s.a.z;
        pk.radius = s.radius;
        pk.filter = filters_[order_[k]];
    }
}

inline bool ContactPass::BoundsMeet(const Bounds& a, const Bounds& b) const {
    const float off = contactOffset_;
    return !(a.lo.x > b.hi.x + off || b.lo.x > a.hi.x + off || a.lo.z > b.hi.z + off ||
             b.lo.z > a.hi.z + off || a.lo.y > b.hi.y + off || b.lo.y > a.hi.y + off);
}

inline void ContactPass::Consider(std::uint32_t i, std::uint32_t j) {
    const geom::WorldShape& a = shapes_[i];
    const geom::WorldShape& b = shapes_[j];
    if (!BoundsMeet(Bounds{a.lo, a.hi}, Bounds{b.lo, b.hi}))
        return;
    Narrow(i, j);
}

inline void ContactPass::Narrow(std::uint32_t i, std::uint32_t j) {
    const geom::WorldShape& a = shapes_[i];
    const geom::WorldShape& b = shapes_[j];
    const ContactFilter& fa = filters_[i];
    const ContactFilter& fb = filters_[j];
    if (!AllowedPair(fa, fb))
        return;
    // Triggers report overlap; solid pairs also report resting contact within the offset.
    const bool trigger = fa.trigger || fb.trigger;
    const float offset = trigger ? 0.0f : contactOffset_;
    if (a.kind == geom::ShapeKind::Capsule && b.kind == geom::ShapeKind::Capsule && a.a.x == a.b.x &&
        a.a.z == a.b.z && b.a.x == b.b.x && b.a.z == b.b.z) {
        // Upright capsules (and spheres), the crowd's common case: a circle test on the ground
        // plane and an overlap of the vertical segments.
        float dx = a.a.x - b.a.x, dz = a.a.z - b.a.z;
        float lo = std::max(std::min(a.a.y, a.b.y), std::min(b.a.y, b.b.y));
        float hi = std::min(std::max(a.a.y, a.b.y), std::max(b.a.y, b.b.y));
        float dy = lo > hi ? lo - hi : 0.0f;
        float reach = a.radius + b.radius + offset;
        if (dx * dx + dz * dz + dy * dy >= reach * reach)
            return;
    } else if (!geom::Touch(a, b, offset)) {
        return;
    }
    Found(fa, fb);
}

inline void ContactPass::NarrowPacked(std::uint32_t p, std::uint32_t q) {
    const Packed& a = packed_[p];
    const Packed& b = packed_[q];
    if (a.upright && b.upright) {
        // Upright capsules (and spheres), the crowd's common case: a circle test on the ground
        // plane and the gap between the vertical segments; cheaper than the bounds themselves.
        const float offset = a.filter.trigger || b.filter.trigger ? 0.0f : contactOffset_;
        float dx = a.cx - b.cx, dz = a.cz - b.cz;
        float reach = a.radius + b.radius + offset;
        float d2 = dx * dx + dz * dz;
        if (d2 >= reach * reach)
            return;
        float lo = std::max(a.box.lo.y + a.radius, b.box.lo.y + b.radius);
        float hi = std::min(a.box.hi.y - a.radius, b.box.hi.y - b.radius);
        float dy = lo > hi ? lo - hi : 0.0f;
        if (d2 + dy * dy < reach * reach && AllowedPair(a.filter, b.filter))
            Found(a.filter, b.filter);
        return;
    }
    if (BoundsMeet(a.box, b.box))
        Narrow(order_[p], order_[q]);
}

void ContactPass::Found(const ContactFilter& fa, const ContactFilter& fb) {
    ContactPair p{std::min(fa.id, fb.id), std::max(fa.id, fb.id), fa.trigger || fb.trigger};
    std::uint64_t key = p.Key();
    if ((count_ + 1) * 2 > slots_.size())
        Grow();
    std::size_t mask = slots_.size() - 1;
    for (std::size_t h = Mix(key) & mask;; h = (h + 1) & mask) {
        Slot& s = slots_[h];
        if (s.key == key) {
            if (s.stamp == stamp_)
                return;  // found twice (a wide shape over several cells)
            s.stamp = stamp_;
            if (s.trigger != p.trigger) {
                // A collider switched between trigger and solid: the old contact ends, a new begins.
                exited_->push_back(ContactPair{p.a, p.b, s.trigger});
                entered_->push_back(p);
                s.trigger = p.trigger;
            }
            return;
        }
        if (s.key == 0) {
            s.key = key;
            s.stamp = stamp_;
            s.trigger = p.trigger;
            ++count_;
            entered_->push_back(p);
            return;
        }
    }
}

void ContactPass::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.key == 0)
            continue;
        std::size_t h = Mix(s.key) & mask;
        while (slots_[h].key != 0)
            h = (h + 1) & mask;
        slots_[h] = s;
    }
}

ContactPass::Slot* ContactPass::FindSlot(std::uint64_t key) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t h = Mix(key) & mask;; h = (h + 1) & mask) {
        if (slots_[h].key == key)
            return &slots_[h];
        if (slots_[h].key == 0)
            return nullptr;
    }
}

const ContactPass::Slot* ContactPass::FindSlot(std::uint64_t key) const {
    return const_cast<ContactPass*>(this)->FindSlot(key);
}

void ContactPass::EraseAt(std::size_t i) {
    // Backward-shift deletion keeps linear probing chains intact without tombstones.
    std::size_t mask = slots_.size() - 1;
    std::size_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (slots_[j].key == 0)
            break;
        std::size_t home = Mix(slots_[j].key) & mask;
        // Move j back to i when its home is not cyclically within (i, j].
        bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!between) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = Slot{};
    --count_;
}

bool ContactPass::RemovePair(std::uint32_t a, std::uint32_t b) {
    if (a > b)
        std::swap(a, b);
    std::uint64_t key = (std::uint64_t(a) << 32) | b;
    Slot* s = FindSlot(key);
    if (!s)
        return false;
    EraseAt(std::size_t(s - slots_.data()));
    return true;
}

bool ContactPass::Contains(std::uint32_t a, std::uint32_t b) const {
    if (a > b)
        std::swap(a, b);
    return FindSlot((std::uint64_t(a) << 32) | b) != nullptr;
}

void ContactPass::Remove(std::uint32_t id, std::vector<ContactPair>& removed) {
    if (count_ == 0)
        return;
    std::size_t first = removed.size();
    for (const Slot& s : slots_) {
        if (s.key != 0 && (std::uint32_t(s.key >> 32) == id || std::uint32_t(s.key) == id))
            removed.push_back(ContactPair{std::uint32_t(s.key >> 32), std::uint32_t(s.key), s.trigger});
    }
    for (std::size_t k = first; k < removed.size(); ++k)
        RemovePair(removed[k].a, removed[k].b);
    std::sort(removed.begin() + std::ptrdiff_t(first), removed.end());
}

void ContactPass::Clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    count_ = 0;
    cells_.clear();
    cellTable_.clear();
    dense_ = false;
    order_.clear();
    wide_.clear();
    gridBuilt_ = false;
}

void ContactPass::Run(std::span<const geom::WorldShape> shapes, std::span<const ContactFilter> filters,
                      std::vector<ContactPair>& entered, std::vector<ContactPair>& exited) {
    shapes_ = shapes;
    filters_ = filters;
    entered_ = &entered;
    exited_ = &exited;
    ++stamp_;
    if (stamp_ == 0)
        stamp_ = 1;
    const std::size_t n = shapes.size();

    // Sort the small shapes into cells.
    keys_.resize(n);
    wide_.clear();
    order_.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        const geom::WorldShape& s = shapes[i];
        if (s.hi.x - s.lo.x + contactOffset_ > cellSize_ || s.hi.z - s.lo.z + contactOffset_ > cellSize_) {
            wide_.push_back(i);
            continue;
        }
        float cx = (s.lo.x + s.hi.x) * 0.5f, cz = (s.lo.z + s.hi.z) * 0.5f;
        keys_[i] = CellKey(CellCoord(cx), CellCoord(cz));
        order_.push_back(i);
    }
    BuildCells();
    gridBuilt_ = true;

    // Pairs within a cell and with the four neighbours ahead (each neighbouring pair of cells once).
    for (const Cell& c : cells_) {
        for (std::uint32_t p = c.begin; p < c.end; ++p)
            for (std::uint32_t q = p + 1; q < c.end; ++q)
                NarrowPacked(p, q);
        std::int64_t cx = std::int64_t(c.key >> 32), cz = std::int64_t(c.key & 0xffffffffu);
        const std::uint64_t nkeys[4] = {
            (std::uint64_t(cx) << 32) | std::uint64_t(cz + 1),
            (std::uint64_t(cx + 1) << 32) | std::uint64_t(cz - 1),
            (std::uint64_t(cx + 1) << 32) | std::uint64_t(cz),
            (std::uint64_t(cx + 1) << 32) | std::uint64_t(cz + 1),
        };
        for (std::uint64_t nk : nkeys) {
            std::int32_t o = FindCell(nk);
            if (o < 0)
                continue;
            const Cell& other = cells_[std::size_t(o)];
            for (std::uint32_t p = c.begin; p < c.end; ++p)
                for (std::uint32_t q = other.begin; q < other.end; ++q)
                    NarrowPacked(p, q);
        }
    }

    // Wide shapes: against the cells they cover, or against every small shape when that is fewer.
    for (std::size_t w = 0; w < wide_.size(); ++w) {
        std::uint32_t i = wide_[w];
        const geom::WorldShape& s = shapes[i];
        std::int64_t x0 = CellCoord(s.lo.x - contactOffset_) - 1, x1 = CellCoord(s.hi.x + contactOffset_) + 1;
        std::int64_t z0 = CellCoord(s.lo.z - contactOffset_) - 1, z1 = CellCoord(s.hi.z + contactOffset_) + 1;
        double covered = double(x1 - x0 + 1) * double(z1 - z0 + 1);
        if (covered <= double(cells_.size())) {
            for (std::int64_t x = x0; x <= x1; ++x)
                for (std::int64_t z = z0; z <= z1; ++z) {
                    std::int32_t c = FindCell(CellKey(x, z));
                    if (c < 0)
                        continue;
                    for (std::uint32_t k = cells_[c].begin; k < cells_[c].end; ++k)
                        Consider(i, order_[k]);
                }
        } else {
            for (std::uint32_t k : order_)
                Consider(i, k);
        }
    }
    // Wide against wide: sweep along the ground axis on which they spread most, so a long track
    // of gates and platforms stays cheap.
    if (wide_.size() > 1) {
        Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (std::uint32_t i : wide_) {
            lo = glm::min(lo, shapes[i].lo);
            hi = glm::max(hi, shapes[i].hi);
        }
        const int axis = hi.x - lo.x >= hi.z - lo.z ? 0 : 2;
        std::sort(wide_.begin(), wide_.end(), [&](std::uint32_t a, std::uint32_t b) {
            return shapes[a].lo[axis] != shapes[b].lo[axis] ? shapes[a].lo[axis] < shapes[b].lo[axis] : a < b;
        });
        for (std::size_t w = 0; w < wide_.size(); ++w) {
            const float end = shapes[wide_[w]].hi[axis] + contactOffset_;
            for (std::size_t v = w + 1; v < wide_.size() && shapes[wide_[v]].lo[axis] <= end; ++v)
                Consider(wide_[w], wide_[v]);
        }
    }

    // Pairs not seen this step have ended.
    // Branch-free: live and empty slots alternate at random, which a branch would mispredict.
    stale_.resize(count_ + 1);
    std::size_t staleCount = 0;
    for (const Slot& s : slots_) {
        stale_[staleCount] = s.key;
        staleCount += std::size_t((s.key != 0) & (s.stamp != stamp_));
    }
    stale_.resize(staleCount);
    for (std::uint64_t key : stale_) {
        Slot* s = FindSlot(key);
        exited.push_back(ContactPair{std::uint32_t(key >> 32), std::uint32_t(key), s->trigger});
        EraseAt(std::size_t(s - slots_.data()));
    }
    std::sort(entered.begin(), entered.end());
    std::sort(exited.begin(), exited.end());
    entered_ = nullptr;
    exited_ = nullptr;
}

}  // namespace engine
