/*
 * Tests History::push under allocation failure and for growth cost, with CountedAllocations
 * counting the allocations that push makes. The failure test fails each allocation number in turn
 * on a fresh history and compares everything visible before and after. It stops at the first
 * fail_at that push survives.
 */
#include "core/counted_allocations.h"
#include "core/history.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <ostream>
#include <vector>

namespace brakmor {
namespace {

using test::CountedAllocations;

Snapshot grid() {
    return std::make_shared<const VoxelGrid>();
}

RecipeOp twist(double turns) {
    return TwistOp{turns, 2, 2, 2};
}

// Everything a caller can see of a history.
struct Seen {
    size_t size;
    uint64_t cursor;
    uint64_t state_counter;
    uint64_t current_state_id;
    std::vector<RecipeOp> ops;
    std::vector<Snapshot> snapshots;
    std::vector<uint64_t> state_ids;
    std::vector<uint64_t> ops_bytes;
    bool operator==(const Seen&) const = default;
};

Seen seen(const History& h) {
    std::vector<uint64_t> bytes;
    // Goes up to and including ops().size(), so the entry that push extends is compared too.
    for (size_t i = 0; i <= h.ops().size(); ++i)
        bytes.push_back(h.ops_bytes(i));
    return {h.size(), h.cursor(),    h.state_counter(), h.current_state_id(),
            h.ops(),  h.snapshots(), h.state_ids(),     bytes};
}

struct Start {
    const char* name;
    int pushes;  // after a new base
    int rebuilt; // steps of a rebuilt history instead, when not 0
    int undos;
    bool full; // the push has to grow the vectors
};

void PrintTo(const Start& s, std::ostream* os) {
    *os << s.name;
}

History started(const Start& s) {
    History h;
    // A rebuilt history gets n snapshots and n-1 ops of 40 bytes each. Undos then leave redo steps
    // past the cursor.
    if (s.rebuilt > 0) {
        std::vector<Snapshot> snapshots(static_cast<size_t>(s.rebuilt), grid());
        std::vector<RecipeOp> ops(static_cast<size_t>(s.rebuilt - 1), twist(1.0));
        std::vector<uint64_t> bytes(ops.size(), 40);
        h.replace(std::move(snapshots), std::move(ops), std::move(bytes));
    } else {
        h.set_base(grid());
    }
    for (int i = 0; i < s.pushes; ++i)
        h.push(grid(), twist(i), 30);
    for (int i = 0; i < s.undos; ++i)
        h.undo();
    return h;
}

class HistoryOutOfMemory : public ::testing::TestWithParam<Start> {};

// Whichever allocation of a push fails, the history is as it was before; the next push succeeds.
TEST_P(HistoryOutOfMemory, PushLeavesTheHistoryAsItWas) {
    const Snapshot pushed = grid();
    int failures = 0;
    for (long fail_at = 0;; ++fail_at) {
        // Rebuilt every round, because a failed push is checked against the exact state it started
        // from.
        History h = started(GetParam());
        const Seen before = seen(h);
        bool thrown = false;
        {
            CountedAllocations allocations(fail_at);
            try {
                h.push(pushed, twist(9.0), 25);
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
            // Thrown and failed can only agree when the bad_alloc came from the hook and push let
            // it through.
            ASSERT_EQ(thrown, allocations.failed());
        }
        if (!thrown) {
            // Any redo steps are dropped, so with cursor 2 the history ends with 4 states.
            EXPECT_EQ(h.size(), before.cursor + 2);
            EXPECT_EQ(h.current(), pushed);
            EXPECT_EQ(h.ops().back(), twist(9.0));
            EXPECT_EQ(h.ops_bytes(h.ops().size()), before.ops_bytes[before.cursor] + 25);
            break;
        }
        ++failures;
        ASSERT_EQ(seen(h), before) << "allocation " << fail_at << " failed";
    }
    // Only the full starts must allocate; with redo steps, push may find room already.
    if (GetParam().full)
        EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Starts, HistoryOutOfMemory,
                         ::testing::Values(Start{"NewBase", 0, 0, 0, true},
                                           Start{"RebuiltHistory", 0, 5, 0, true},
                                           Start{"RebuiltHistoryWithRedoSteps", 0, 5, 2, false},
                                           Start{"AfterPushes", 7, 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A push at a long history copies the steps only now and then, not at every operation.
TEST(History, PushesAtALongHistoryRarelyGrowIt) {
    const Snapshot shared = grid();
    for (const int steps : {10, 10000}) {
        History h;
        h.set_base(shared);
        for (int i = 0; i < steps; ++i)
            h.push(shared, twist(1.0), 30);
        CountedAllocations allocations;
        for (int i = 0; i < 1000; ++i)
            h.push(shared, twist(2.0), 30);
        // At most 32 allocations are allowed across 1000 pushes, at both 10 and 10000 steps.
        EXPECT_LE(allocations.count(), 4 * 8) << "at " << steps << " steps";
    }
}

} // namespace
} // namespace brakmor
