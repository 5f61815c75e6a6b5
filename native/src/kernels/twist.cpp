#include "kernels/twist.h"

#include "core/float_math.h"
#include "core/row_ops.h"
#include "core/row_tiles.h"
#include "kernels/twist_reach.h"

#include <tbb/blocked_range.h>
#include <tbb/combinable.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace brakmor {

constexpr double two_pi = 6.283185307179586;
// At full height the ridges swing the slice's scale by this amplitude; it never leaves the clamp.
constexpr double ridge_amplitude = 0.048;
constexpr double ridge_scale_min = 0.88, ridge_scale_max = 1.12;

TwistSlice twist_slice(uint32_t k, uint32_t nz, double length_mm, double turns) {
    const double amp =
        std::min(std::max(std::fabs(turns) * twist_ridge_per_turn, 0.0), 1.0) * ridge_amplitude;
    const double m = std::fmax(length_mm, twist_min_extent<double>);
    const double z = ((k + 0.5) / nz) * length_mm;
    const double phi = (z * (turns * two_pi)) / m;
    const double theta = (z * two_pi) / m;
    const double ridge =
        std::fmin(ridge_scale_max, std::fmax(ridge_scale_min, std::sin(theta + phi) * amp + 1.0));
    return {static_cast<float>(std::cos(phi)), static_cast<float>(-std::sin(phi)), static_cast<float>(ridge),
            0.0f};
}

std::vector<TwistSlice> twist_slice_table(uint32_t nz, double length_mm, double turns) {
    std::vector<TwistSlice> table(nz);
    for (uint32_t k = 0; k < nz; ++k)
        table[k] = twist_slice(k, nz, length_mm, turns);
    return table;
}

namespace {

// Whether every radius of the frame is finite and far above the floats' underflow, so that the
// bounds below hold with room to spare: a centre's radius after the rotation differs from
// sqrt(x^2 + y^2) by a few units in the last place, and |ridge sine| cannot exceed 1 by more.
bool sound_frame(const TwistFrame& f) {
    for (const float v :
         {f.width, f.height, f.half_width, f.half_height, f.r_cap, f.corner_excess_max, f.base_radius})
        if (!std::isfinite(v))
            return false;
    return f.r_cap >= twist_min_extent<float>;
}

// The columns of one row by what the twist has to evaluate there: [begin, mid0) and [mid1, end) every
// step, [mid0, core0) and [core1, mid1) all but the step the frame's mid variant leaves out,
// [core0, core1) neither the corner pull nor the outline test. Outside [begin, end) the outline cuts
// every slice. The outer runs are whole vector groups, widened inwards (a variant with more steps is
// right wherever one with fewer is), so only the core runs a partial group.
struct RowSegments {
    uint32_t begin, mid0, core0, core1, mid1, end;
};

constexpr uint32_t group = 16;
constexpr float margin = 1.0f / 4096.0f;

// The longest run of columns whose radius is below limit.
std::pair<uint32_t, uint32_t> longest_run_below(const std::vector<float>& radius, float limit) {
    std::pair<uint32_t, uint32_t> best{0, 0};
    for (uint32_t i = 0; i < radius.size();) {
        if (!(radius[i] < limit)) {
            ++i;
            continue;
        }
        uint32_t j = i;
        while (j < radius.size() && radius[j] < limit)
            ++j;
        if (j - i > best.second - best.first)
            best = {i, j};
        i = j;
    }
    return best;
}

// Whether the corner pull leaves every centre where it is: with round_power 1 the new radius is
// (r - r_cap) + r_cap, which is r again wherever the difference is exact, and it is for every r up to
// r_max when r_max <= 2 r_cap or when r_cap is a multiple of the float spacing at r_max. Then
// q / r is 1 and X and Y keep their floats.
bool pull_keeps_centres(const TwistFrame& f) {
    const float r_max =
        std::sqrt(f.half_height * f.half_height + f.half_width * f.half_width) * (1.0f + margin);
    const float spacing = std::nextafter(r_max, INFINITY) - r_max;
    return f.round_power == 1.0f && (r_max <= 2.0f * f.r_cap || std::fmod(f.r_cap, spacing) == 0.0f);
}

constexpr uint32_t whole_slice_tasks = 64;

struct TwistPlan {
    std::vector<RowSegments> rows; // empty: every column of every row takes every step
    bool mid_pulls = true;         // the mid columns pull corners (and skip the outline test)
    TwistReach reach;              // narrows nothing where rows is empty
};

TwistPlan plan_rows(const TwistFrame& f, const std::vector<float>& xs) {
    TwistPlan plan;
    if (!sound_frame(f) || sizeof(RowSegments) > size_t{f.nx} * f.nz)
        return plan;
    // No corner is pulled within r_cap, and the outline keeps every centre within the base radius (its
    // radius is the base radius times 1 + gain (ridge sine / 2 + 1 / 2), the gain at most the ridge
    // height); beyond the base radius times 1 + gain it cuts.
    const float gain = f.ridge_factor * twist_ridge_height;
    const bool pulls = f.corner_excess_max > 0.0f && !pull_keeps_centres(f);
    const float no_pull = pulls ? f.r_cap * (1.0f - margin) : INFINITY;
    const float no_outline = f.base_radius * (1.0f - margin);
    const float keep = f.base_radius * (1.0f + gain) * (1.0f + margin);
    plan.mid_pulls = no_outline > no_pull;
    plan.reach = TwistReach(f, keep);
    const float mid_limit = std::fmax(no_pull, no_outline);
    const float core_limit = std::fmin(no_pull, no_outline);
    const uint32_t nx = f.nx;
    // Within [lo, hi), the widest [a0, a1) inside the run [r0, r1) that leaves whole groups on either
    // side; [hi, hi) where there is none.
    const auto inner = [](uint32_t lo, uint32_t hi, uint32_t r0,
                          uint32_t r1) -> std::pair<uint32_t, uint32_t> {
        const auto whole = [](uint32_t v) { return (v + group - 1) / group * group; };
        r0 = std::clamp(r0, lo, hi);
        r1 = std::clamp(r1, lo, hi);
        if (r0 >= r1)
            return {hi, hi};
        const uint32_t a0 = lo + whole(r0 - lo), a1 = hi - std::min(hi - lo, whole(hi - r1));
        return a0 < a1 ? std::pair{a0, a1} : std::pair{hi, hi};
    };
    std::vector<float> radius(nx);
    plan.rows.resize(f.ny);
    for (uint32_t j = 0; j < f.ny; ++j) {
        const float y = centred_coordinate(j, f.ny, f.height, f.half_height);
        uint32_t b = nx, e = 0;
        for (uint32_t i = 0; i < nx; ++i) {
            radius[i] = std::sqrt(xs[i] * xs[i] + y * y);
            if (radius[i] <= keep) {
                b = std::min(b, i);
                e = i + 1;
            }
        }
        RowSegments& sg = plan.rows[j];
        if (b >= e) {
            sg = {0, 0, 0, 0, 0, 0};
            continue;
        }
        sg.begin = b;
        sg.end = e;
        const auto [m0, m1] = longest_run_below(radius, mid_limit);
        std::tie(sg.mid0, sg.mid1) = inner(b, e, m0, m1);
        const auto [c0, c1] = longest_run_below(radius, core_limit);
        std::tie(sg.core0, sg.core1) = inner(sg.mid0, sg.mid1, c0, c1);
    }
    return plan;
}

// Twists the row pieces of one chunk, keeping the current block's column centres and the current
// slice's rotation, and adds what it writes to its thread's facts.
class TwistWorker {
  public:
    TwistWorker(const TwistFrame& f, const VoxelGrid& in, uint8_t* out, const TwistPlan& plan,
                const TwistRows& rows, TwistBuild build, double turns, GridFacts& facts)
        : f_(f), in_(in.data()), out_(out), plan_(plan), reach_(plan.reach), turns_(turns),
          length_mm_(in.length_mm), every_step_(rows.fn[1][1]),
          mid_(plan.mid_pulls ? rows.fn[1][0] : rows.fn[0][1]), core_(rows.fn[0][0]),
          gather_(twist_gather(build, in.voxel_count() >= 4 && size_t{f.nx} * f.ny < (size_t{1} << 31))),
          rows_facts_(best_row_ops().rows_facts), facts_(facts) {}

    void tile(const RowTile& t) {
        for_each_row(t, [this](const RowPiece& p) { row(p); });
    }

    // All of slice z. Its source slice is streamed into the cache first, in order, so that the
    // sampling's rotated reads find it there rather than in memory line by scattered line.
    void slice(uint32_t z) {
        enter_slice(z);
#if defined(__GNUC__) || defined(__clang__)
        if (source_ != nullptr)
            for (size_t at = 0, size = size_t{f_.nx} * f_.ny; at < size; at += 64)
                __builtin_prefetch(source_ + at, 0, 2);
#endif
        for (uint32_t x0 = 0; x0 < f_.nx; x0 += row_block)
            tile(RowTile{x0, x0 + std::min(row_block, f_.nx - x0), 0, f_.ny, z, z + 1});
    }

  private:
    void row(const RowPiece& p) {
        const size_t slice_size = size_t{f_.nx} * f_.ny;
        uint8_t* const row = out_ + size_t{p.z} * slice_size + size_t{p.y} * f_.nx;
        if (p.z != slice_z_)
            enter_slice(p.z);
        RowSegments sg =
            plan_.rows.empty() ? RowSegments{0, f_.nx, f_.nx, f_.nx, f_.nx, f_.nx} : plan_.rows[p.y];
        const float y = centred_coordinate(p.y, f_.ny, f_.height, f_.half_height);
        // Only the columns whose samples can land in the source.
        const auto [first, last] = reach_.columns(y);
        const uint32_t x0 = std::max(p.x0, first), x1 = std::max(x0, std::min(p.x1, last));
        for (uint32_t* v : {&sg.begin, &sg.mid0, &sg.core0, &sg.core1, &sg.mid1, &sg.end})
            *v = std::clamp(*v, x0, x1);
        if (source_ == nullptr || sg.begin == sg.end) {
            std::memset(row + p.x0, 0, p.x1 - p.x0);
            return;
        }
        if (p.x0 != block_x0_)
            enter_block(p.x0, p.x1);
        std::memset(row + p.x0, 0, sg.begin - p.x0);
        run(every_step_, row, p.x0, sg.begin, sg.mid0, y);
        run(mid_, row, p.x0, sg.mid0, sg.core0, y);
        run(core_, row, p.x0, sg.core0, sg.core1, y);
        run(mid_, row, p.x0, sg.core1, sg.mid1, y);
        run(every_step_, row, p.x0, sg.mid1, sg.end, y);
        std::memset(row + sg.end, 0, p.x1 - sg.end);
        add_facts(p, row + sg.begin, sg.begin, sg.end);
    }

    // Columns [b, e) of the row piece p, just written and still in the cache; the rest of it is empty.
    void add_facts(const RowPiece& p, const uint8_t* bytes, uint32_t b, uint32_t e) {
        const RowsFacts r = rows_facts_(bytes, e - b, 1);
        if (r.filled != 0)
            facts_ = merge_facts(
                facts_, GridFacts{OccupiedBox{true, b + r.x0, b + r.x1, p.y, p.y, p.z, p.z}, r.filled});
    }

    // Columns [b, e) of a row whose block starts at x0.
    void run(TwistRowFn fn, uint8_t* row, uint32_t x0, uint32_t b, uint32_t e, float y) {
        const uint8_t* const src = source_;
        const size_t nx = f_.nx;
        constexpr uint32_t lanes = 1024;
        int32_t src_col[lanes], src_row[lanes];
        for (uint32_t i0 = b; i0 < e; i0 += lanes) {
            const uint32_t count = std::min(lanes, e - i0);
            // In whole groups: the lanes past count are computed and left unused.
            fn(f_, (count + group - 1) / group * group, xs_ + (i0 - x0), y, slice_.cos_phi,
               slice_.neg_sin_phi, slice_.ridge, src_col, src_row);
            gather_(src, readable_before_, nx, src_col, src_row, row + i0, count);
        }
    }

    void enter_slice(uint32_t k) {
        slice_z_ = k;
        const float z = ((static_cast<float>(k) + 0.5f) / static_cast<float>(f_.nz)) * f_.length;
        const int32_t sz = round_to_i32(
            (z / std::fmax(f_.length, twist_min_extent<float>)) * static_cast<float>(f_.nz) - 0.5f);
        source_ = sz < 0 || static_cast<uint32_t>(sz) >= f_.nz
                      ? nullptr
                      : in_ + size_t{static_cast<uint32_t>(sz)} * f_.nx * f_.ny;
        readable_before_ = source_ == nullptr ? 0 : std::min<size_t>(3, static_cast<size_t>(source_ - in_));
        slice_ = twist_slice(k, f_.nz, length_mm_, turns_);
        reach_.enter_slice(slice_.cos_phi, slice_.neg_sin_phi, slice_.ridge);
    }
    void enter_block(uint32_t x0, uint32_t x1) {
        block_x0_ = x0;
        for (uint32_t i = x0; i < x1; ++i)
            xs_[i - x0] = centred_coordinate(i, f_.nx, f_.width, f_.half_width);
        std::fill(xs_ + (x1 - x0), xs_ + (x1 - x0) + group, 0.0f);
    }

    const TwistFrame& f_;
    const uint8_t* in_;
    uint8_t* out_;
    const TwistPlan& plan_;
    TwistReach reach_;
    double turns_, length_mm_;
    TwistRowFn every_step_, mid_, core_;
    TwistGatherFn gather_;
    RowsFacts (*rows_facts_)(const uint8_t*, uint32_t, uint32_t);
    GridFacts& facts_;
    size_t readable_before_ = 0;
    uint32_t slice_z_ = UINT32_MAX, block_x0_ = UINT32_MAX;
    const uint8_t* source_ = nullptr;
    TwistSlice slice_;
    float xs_[row_block + group];
};

} // namespace

VoxelGrid twist_cpu_with(const VoxelGrid& grid, double turns, TwistBuild build, GridPool* pool) {
    // Every byte is written below: the kept voxels from the source, the rest 0.
    VoxelGrid out = VoxelGrid::for_overwrite(grid.nx, grid.ny, grid.nz, grid.width_mm, grid.height_mm,
                                             grid.length_mm, pool);
    // Each thread's box and count of what it wrote; exact, so merged in any order they are the grid's.
    tbb::combinable<GridFacts> facts;
    if (out.voxel_count() != 0) {
        uint8_t* const bytes = out.data();
        const TwistFrame f = make_twist_frame(grid, turns);
        std::vector<float> xs(f.nx);
        for (uint32_t i = 0; i < f.nx; ++i)
            xs[i] = centred_coordinate(i, f.nx, f.width, f.half_width);
        const TwistPlan plan = plan_rows(f, xs);
        // Without a plan nothing is known to be finite, and every step runs.
        const TwistRows rows = twist_rows(build, f.valley_width != 0.0f || plan.rows.empty(),
                                          f.peak_width != 0.0f || plan.rows.empty());
        const auto make_worker = [&] {
            return TwistWorker(f, grid, bytes, plan, rows, build, turns, facts.local());
        };
        // Whole slices per task where there are enough of them to go round the threads.
        if (f.nz >= whole_slice_tasks)
            tbb::parallel_for(tbb::blocked_range<uint32_t>(0, f.nz),
                              [&](const tbb::blocked_range<uint32_t>& r) {
                                  TwistWorker worker = make_worker();
                                  for (uint32_t z = r.begin(); z != r.end(); ++z)
                                      worker.slice(z);
                              });
        else
            parallel_for_row_tiles(f.nx, f.ny, f.nz, make_worker);
    }
    out.set_known_facts(facts.combine(merge_facts));
    return out;
}

VoxelGrid twist_cpu(const VoxelGrid& grid, double turns, GridPool* pool) {
    return twist_cpu_with(grid, turns, best_twist_build(), pool);
}

} // namespace brakmor
