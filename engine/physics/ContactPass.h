#pragma once
/// The contact pass: which colliders touch after a step, and which pairs began and ended.
///
/// Built for crowds: many small shapes packed in rows that touch all the time. Small shapes sit in
/// a uniform grid over the ground plane (x, z), one cell per shape by its centre, so a pair can only
/// lie within a cell or between neighbouring cells. A counting sort lays the shapes out cell by
/// cell in linear time, however they moved: the cells are an array over the covered area when it
/// is compact (a crowd on a track), a hash table otherwise. Shapes wider than a cell are tested
/// against the cells they cover. Pairs live in a hash set that remembers the step that last saw
/// them, so the pairs that began and ended fall out of one sweep.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics/Geometry.h"

namespace engine {

/// What the pass needs to know about one shape besides its geometry.
struct ContactFilter {
    std::uint32_t id = 0;    ///< stable, unique, non-zero; pairs are ordered by it
    std::uint32_t body = 0;  ///< id of the owning body, 0 for none
    std::uint8_t layer = 0;  ///< 0..31
    bool trigger = false;
};

/// A pair of shape ids, lower first.
struct ContactPair {
    std::uint32_t a = 0, b = 0;
    bool trigger = false;
    std::uint64_t Key() const { return (std::uint64_t(a) << 32) | b; }
    friend bool operator<(const ContactPair& x, const ContactPair& y) { return x.Key() < y.Key(); }
    friend bool operator==(const ContactPair& x, const ContactPair& y) { return x.Key() == y.Key(); }
};

class ContactPass {
  public:
    ContactPass();

    /// Side of a grid cell in metres. Shapes whose footprint is wider go to the wide list.
    void SetCellSize(float size) { cellSize_ = size > 0.05f ? size : 0.05f; }
    float CellSize() const { return cellSize_; }
    /// Solid shapes closer than this count as touching (keeps resting contacts steady).
    void SetContactOffset(float offset) { contactOffset_ = offset; }
    float ContactOffset() const { return contactOffset_; }
    /// Which layers meet: bit j of mask[i] set when layer i meets layer j (kept symmetric).
    void SetLayerMask(int layer, std::uint32_t mask) { layerMask_[layer & 31] = mask; }
    std::uint32_t LayerMask(int layer) const { return layerMask_[layer & 31]; }

    /// Finds the touching pairs of the shapes and updates the pair set. `entered` and `exited`
    /// receive the pairs that began and ended, sorted by (a, b). Shape index i pairs with filter i.
    void Run(std::span<const geom::WorldShape> shapes, std::span<const ContactFilter> filters,
             std::vector<ContactPair>& entered, std::vector<ContactPair>& exited);

    /// Forgets every pair of one id (its collider went away) and returns them sorted.
    void Remove(std::uint32_t id, std::vector<ContactPair>& removed);
    /// Forgets one pair; returns false when it was not in the set.
    bool RemovePair(std::uint32_t a, std::uint32_t b);
    bool Contains(std::uint32_t a, std::uint32_t b) const;
    void Clear();
    std::size_t PairCount() const { return count_; }

    /// Shapes near a point, from the grid built by the last Run (for queries); calls f(index).
    template <class F>
    void ForEachNear(const Vector3& lo, const Vector3& hi, F&& f) const;
    /// Index of the shapes of the last run that are in the wide list.
    const std::vector<std::uint32_t>& WideShapes() const { return wide_; }
    /// True when the grid of the last run holds these shapes (queries fall back to a full scan).
    bool HasGrid() const { return gridBuilt_; }

  private:
    struct Slot {
        std::uint64_t key = 0;  // 0 = empty
        std::uint32_t stamp = 0;
        bool trigger = false;
    };
    struct Cell {
        std::uint64_t key;
        std::uint32_t begin, end;
    };
    struct Bounds {
        Vector3 lo, hi;
    };
    // What the inner loops read of a small shape, in cell order.
    struct Packed {
        Bounds box;
        float cx, cz, radius;  // upright capsules: centre on the ground plane and radius
        bool upright;
        ContactFilter filter;
    };

    bool AllowedPair(const ContactFilter& fa, const ContactFilter& fb) const;
    bool BoundsMeet(const Bounds& a, const Bounds& b) const;
    void Consider(std::uint32_t i, std::uint32_t j);
    void Narrow(std::uint32_t i, std::uint32_t j);
    void NarrowPacked(std::uint32_t p, std::uint32_t q);
    void Found(const ContactFilter& fa, const ContactFilter& fb);
    std::int64_t CellCoord(float v) const;
    static std::uint64_t CellKey(std::int64_t cx, std::int64_t cz);
    std::int32_t FindCell(std::uint64_t key) const;
    void BuildCells();
    void PackShapes();
    void Grow();
    Slot* FindSlot(std::uint64_t key);
    const Slot* FindSlot(std::uint64_t key) const;
    void EraseAt(std::size_t index);

    // About two of the crowd's units across (a unit's footprint is 0.26 m, the rows 0.35 m apart):
    // a metre held some nine units a cell and every one was tried against all of them and four
    // neighbouring cells' worth.
    float cellSize_ = 0.5f;
    float contactOffset_ = 0.01f;
    std::uint32_t layerMask_[32];

    std::span<const geom::WorldShape> shapes_;
    std::span<const ContactFilter> filters_;
    std::vector<std::uint64_t> keys_;   // cell key per shape
    std::vector<std::uint32_t> order_;  // small shapes, cell by cell
    std::vector<std::uint32_t> sorted_, cellOf_;
    std::vector<Packed> packed_;       // of order_[k]
    std::vector<std::uint32_t> wide_;  // shapes wider than a cell
    std::vector<Cell> cells_;
    struct CellSlot {
        std::uint64_t key;
        std::int32_t cell;  // -1 = empty
    };
    std::vector<CellSlot> cellTable_;  // open addressing over cell keys
    bool dense_ = false;               // cells as an array over the covered area instead
    std::int64_t denseX0_ = 0, denseZ0_ = 0, denseW_ = 0, denseH_ = 0;
    std::vector<std::uint32_t> denseCount_;
    std::vector<std::int32_t> denseCell_;
    bool gridBuilt_ = false;

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    std::uint32_t stamp_ = 0;
    std::vector<ContactPair>* entered_ = nullptr;
    std::vector<ContactPair>* exited_ = nullptr;
    std::vector<std::uint64_t> stale_;
};

inline std::uint64_t ContactPass::CellKey(std::int64_t cx, std::int64_t cz) {
    return (std::uint64_t(cx + (std::int64_t(1) << 30)) << 32) | std::uint64_t(cz + (std::int64_t(1) << 30));
}

template <class F>
void ContactPass::ForEachNear(const Vector3& lo, const Vector3& hi, F&& f) const {
    // Shapes live in the cell of their centre and reach at most half a cell beyond it.
    std::int64_t x0 = CellCoord(lo.x) - 1, x1 = CellCoord(hi.x) + 1;
    std::int64_t z0 = CellCoord(lo.z) - 1, z1 = CellCoord(hi.z) + 1;
    for (std::int64_t x = x0; x <= x1; ++x)
        for (std::int64_t z = z0; z <= z1; ++z) {
            std::int32_t c = FindCell(CellKey(x, z));
            if (c < 0)
                continue;
            for (std::uint32_t k = cells_[c].begin; k < cells_[c].end; ++k)
                f(order_[k]);
        }
}

}  // namespace engine
