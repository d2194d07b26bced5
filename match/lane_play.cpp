// The lane kernel is compiled once per instruction set: Highway includes
// this file again for each target it builds (foreach_target.h).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "match/lane_play.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/aligned_allocator.h"
#include "hwy/highway.h"

#ifndef EVOBALL_LANE_PLAY_SHARED
#define EVOBALL_LANE_PLAY_SHARED

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controller/decision_plan.hpp"
#include "controller/genotype_controller.hpp"
#include "perception/feature_vector.hpp"
#include "sim/forces.hpp"
#include "sim/frame.hpp"
#include "sim/match_state.hpp"
#include "match/lane_play.hpp"

namespace evoball {
namespace lanes {

// Most lanes of any target: AVX-512's 8 doubles (checked in each target).
inline constexpr std::size_t mostLanes = 8;

// The state of every lane, one array of lanes per quantity, and what a
// step needs that is the same on every lane. The kernel reads and writes
// the state; the scalar bookkeeping around it fills and empties lanes.
enum Quantity : int {
    ballPx, ballPy, ballVx, ballVy,
    redPx, redPy, redVx, redVy,
    bluePx, bluePy, blueVx, blueVy,
    redProgressSum, blueProgressSum,
    quantityCount
};

struct Batch {
    const DecisionPlan* redPlan = nullptr;
    const DecisionPlan* bluePlan = nullptr;
    FieldFeatures field{};
    // The constants of a default match (MatchState's initial values).
    double width = 0.0, height = 0.0, ballRadius = 0.0, playerRadius = 0.0;
    double maxForce = 0.0, damping = 0.0, ballMass = 0.0, redMass = 0.0, blueMass = 0.0;
    // The lanes' state, written by the bookkeeping between steps.
    alignas(64) double state[quantityCount][mostLanes]{};
    // After a step: 0 no goal, 1 right goal, 2 left goal (StepResult), per lane.
    alignas(64) double goal[mostLanes]{};
    // The frame's progress of every lane, by step number modulo rallyFrames:
    // [frame][0][lane] red's, [frame][1][lane] blue's.
    double* progress = nullptr;
    std::uint64_t ringFrames = 1;
    // 1 on a lane that plays a match, 0 on an idle one (its goals ignored).
    alignas(64) double live[mostLanes]{};
    // Bit v set: a decision of that side reads planned value v.
    std::uint64_t redReads = 0, blueReads = 0;
};

}  // namespace lanes
}  // namespace evoball

#endif  // EVOBALL_LANE_PLAY_SHARED

HWY_BEFORE_NAMESPACE();
namespace evoball {
namespace lanes {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
// The kernel's helpers are lambdas; inlined, the vectors stay in registers
// instead of being passed through memory at every call.
#ifndef HWY_ATTR_INLINE_LAMBDA
#define HWY_ATTR_INLINE_LAMBDA __attribute__((always_inline))
#endif
using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;
static_assert(hn::MaxLanes(D()) <= mostLanes);

// The three bodies as one side sees them, lane by lane (sideView).
struct LaneBody {
    V px, py, vx, vy;
};

// One side's decision on every lane: the interpreted plan's operations
// (GenotypeController::decide), except that every live rule's conditions
// are evaluated on every lane and a rule's actions are added only on the
// lanes where it fires. A condition has no other effect, and the outcome
// ignores B wherever the plan skips it, so the force is the plan's.
HWY_INLINE void decideLanes(D d, const DecisionPlan& plan, const FieldFeatures& field,
                            const LaneBody& self, const LaneBody& ball, const LaneBody& opponent,
                            double width, double height, bool isRed, std::uint64_t reads,
                            V& forceX, V& forceY, double* values) {
    const std::size_t n = hn::Lanes(d);
    const auto put = [&](int at, V v) HWY_ATTR_INLINE_LAMBDA { hn::Store(v, d, values + at * n); };
    const auto get = [&](int at) HWY_ATTR_INLINE_LAMBDA { return hn::Load(d, values + at * n); };
    const V centreX = hn::Set(d, width * 0.5);
    const V centreY = hn::Set(d, height * 0.5);
    const V one = hn::Set(d, 1.0);
    const V zero = hn::Zero(d);
    // Only the entries the plan reads are written: the others are never
    // loaded, and the subtractions have no other effect.
    const auto entry = [&](int k, V x, V y) HWY_ATTR_INLINE_LAMBDA {
        if (((reads >> entryValue(k)) & 3u) == 0) return;
        put(entryValue(k), x);
        put(entryValue(k) + 1, y);
    };
    // The entries of directionEntry, each with its one subtraction or none.
    entry(0, one, zero);
    entry(1, zero, one);
    entry(2, one, one);
    entry(3, one, hn::Set(d, -1.0));
    entry(4, hn::Sub(self.px, centreX), hn::Sub(self.py, centreY));
    entry(5, hn::Sub(centreX, opponent.px), hn::Sub(centreY, opponent.py));
    entry(6, hn::Sub(centreX, ball.px), hn::Sub(centreY, ball.py));
    entry(7, hn::Sub(ball.px, self.px), hn::Sub(ball.py, self.py));
    entry(8, hn::Sub(ball.px, opponent.px), hn::Sub(ball.py, opponent.py));
    entry(9, hn::Sub(self.px, opponent.px), hn::Sub(self.py, opponent.py));
    entry(10, self.vx, self.vy);
    entry(11, opponent.vx, opponent.vy);
    entry(12, ball.vx, ball.vy);
    entry(13, hn::Sub(self.vx, ball.vx), hn::Sub(self.vy, ball.vy));
    entry(14, hn::Sub(self.vx, opponent.vx), hn::Sub(self.vy, opponent.vy));
    entry(15, hn::Sub(opponent.vx, ball.vx), hn::Sub(opponent.vy, ball.vy));
    put(firstPositionValue + 0, self.px);
    put(firstPositionValue + 1, self.py);
    put(firstPositionValue + 2, opponent.px);
    put(firstPositionValue + 3, opponent.py);
    put(firstPositionValue + 4, ball.px);
    put(firstPositionValue + 5, ball.py);

    // computeFeatureOps, op by op with the same operations.
    const double extent[2] = {width, height};
    const auto compute = [&](const auto& ops) HWY_ATTR_INLINE_LAMBDA {
        int i = 0;
        for (; i < ops.ends[lengthGroup]; ++i) {
            const FeatureOp& op = ops.ops[i];
            const V x = get(op.a);
            const V y = get(op.a + 1);
            put(op.slot, hn::Sqrt(hn::Add(hn::Mul(x, x), hn::Mul(y, y))));
        }
        for (; i < ops.ends[dotGroup]; ++i) {
            const FeatureOp& op = ops.ops[i];
            const V px = hn::Mul(get(op.a), get(op.b));
            const V py = hn::Mul(get(op.a + 1), get(op.b + 1));
            put(op.slot, hn::Add(px, py));
        }
        for (; i < ops.ends[differenceGroup]; ++i) {
            const FeatureOp& op = ops.ops[i];
            put(op.slot, hn::Sub(hn::Set(d, extent[op.b]), get(op.a)));
        }
        for (; i < ops.ends[fieldGroup]; ++i) {
            const FeatureOp& op = ops.ops[i];
            put(op.slot, hn::Set(d, field[op.a]));
        }
    };
    compute(plan.early);

    // comparisonHolds on every lane: "<" and "not ≤" are both false and
    // true, respectively, for a product that is not a number, as there.
    const auto holds = [&](const PlannedCondition& c) HWY_ATTR_INLINE_LAMBDA -> M {
        const V pa = hn::Mul(hn::Set(d, c.weightA), get(c.valueA));
        const V pb = hn::Mul(hn::Set(d, c.weightB), get(c.valueB));
        return c.lessThan ? hn::Lt(pa, pb) : hn::Not(hn::Le(pa, pb));
    };
    const M none = hn::FirstN(d, 0);
    V sumX = zero;
    V sumY = zero;
    for (int r = 0; r < plan.liveRules; ++r) {
        const PlannedRule& rule = plan.rules[r];
        const M a = rule.readsA ? holds(rule.a) : none;
        // B is planned wherever some value of A makes the outcome read it;
        // elsewhere the outcome bits ignore it.
        const bool readsB = rule.needsB[0] || (rule.readsA && rule.needsB[1]);
        M b = none;
        if (readsB) {
            compute(rule.late);
            b = holds(rule.b);
        }
        M fired = none;
        const M notA = hn::Not(a);
        const M notB = hn::Not(b);
        if (rule.outcome[0]) fired = hn::Or(fired, hn::And(notA, notB));
        if (rule.outcome[1]) fired = hn::Or(fired, hn::And(a, notB));
        if (rule.outcome[2]) fired = hn::Or(fired, hn::And(notA, b));
        if (rule.outcome[3]) fired = hn::Or(fired, hn::And(a, b));
        if (hn::AllFalse(d, fired)) continue;
        const V ruleWeight = hn::Set(d, rule.weight);
        for (const PlannedAction& action : rule.actions) {
            // addAction: ((d × actionWeight) × ruleWeight) + force.
            const V actionWeight = hn::Set(d, action.weight);
            const V termX = hn::Mul(hn::Mul(get(action.entry), actionWeight), ruleWeight);
            const V termY = hn::Mul(hn::Mul(get(action.entry + 1), actionWeight), ruleWeight);
            sumX = hn::IfThenElse(fired, hn::Add(termX, sumX), sumX);
            sumY = hn::IfThenElse(fired, hn::Add(termY, sumY), sumY);
        }
    }
    forceX = isRed ? sumX : hn::Neg(sumX);
    forceY = sumY;
}

// normaliseForce: (0, 0) stays; anything else (not-a-number included) is
// divided by its length and scaled.
HWY_INLINE void normaliseLanes(V& x, V& y, V maxForce) {
    const V s = hn::Add(hn::Mul(x, x), hn::Mul(y, y));
    const M zero = hn::Eq(s, hn::Zero(hn::DFromV<V>()));
    const V length = hn::Sqrt(s);
    x = hn::IfThenElse(zero, x, hn::Mul(hn::Div(x, length), maxForce));
    y = hn::IfThenElse(zero, y, hn::Mul(hn::Div(y, length), maxForce));
}

// wallForce on every lane.
HWY_INLINE V wallLanes(D d, V p, double radius, double extent, V k) {
    const V wallOffsetV = hn::Set(d, wallOffset);
    const M low = hn::Lt(p, hn::Set(d, radius));
    const M high = hn::Lt(hn::Set(d, extent - radius), p);
    const V lowForce = hn::Mul(hn::Add(hn::Mul(p, p), wallOffsetV), k);
    const V beyond = hn::Sub(p, hn::Set(d, extent));
    const V highForce = hn::Neg(hn::Mul(hn::Add(hn::Mul(beyond, beyond), wallOffsetV), k));
    return hn::IfThenElse(low, lowForce, hn::IfThenElseZero(high, highForce));
}

// contactPush on every lane, its shortcut included.
HWY_INLINE void contactLanes(D d, V dx, V dy, double radiusSum, double noContactSquare, V& pushX,
                             V& pushY) {
    const V squaredDistance = hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy));
    const M apart = hn::Ge(squaredDistance, hn::Set(d, noContactSquare));
    // No push on a lane that is apart: when all are, the square roots and
    // divisions are left out (the usual case; contacts are short).
    if (hn::AllTrue(d, apart)) {
        pushX = hn::Zero(d);
        pushY = hn::Zero(d);
        return;
    }
    // Over the radius sum, or times its reciprocal where that is exact.
    const double over = exactReciprocal(radiusSum);
    const V root = hn::Sqrt(squaredDistance);
    const V q = over != 0.0 ? hn::Mul(root, hn::Set(d, over)) : hn::Div(root, hn::Set(d, radiusSum));
    const M pushes = hn::AndNot(hn::Or(apart, hn::Eq(q, hn::Zero(d))), hn::Lt(q, hn::Set(d, 1.0)));
    const V stiffness = hn::Set(d, contactStiffness);
    pushX = hn::IfThenElseZero(pushes, hn::Mul(hn::Div(hn::Mul(dx, stiffness), q), q));
    pushY = hn::IfThenElseZero(pushes, hn::Mul(hn::Div(hn::Mul(dy, stiffness), q), q));
}

// eulerVelocity on every lane; over is exactReciprocal(mass), by which the
// net force is multiplied instead of divided where it is not 0.
HWY_INLINE V eulerLanes(V total, V v, V damping, double mass, double over, V dt) {
    const D d;
    const V net = hn::Sub(total, hn::Mul(damping, v));
    const V scaled = over != 0.0 ? hn::Mul(net, hn::Set(d, over)) : hn::Div(net, hn::Set(d, mass));
    return hn::Add(hn::Mul(scaled, dt), v);
}

// ballProgress on every lane.
HWY_INLINE V progressLanes(D d, V own, double width) {
    const V w = hn::Set(d, width);
    own = hn::IfThenElse(hn::Lt(own, hn::Zero(d)), hn::Zero(d), own);
    own = hn::IfThenElse(hn::Gt(own, w), w, own);
    return hn::Div(hn::Sub(hn::Set(d, width * 0.5), own), w);
}

// One frame on every lane: MatchState::stepMatch with its decisions, the
// goal of each lane into batch.goal, the frame's progress (the ball at the
// centre where a goal was scored, as after the kick-off) added to the sums
// and stored at `progress`. Lanes with a goal move on as if none had been
// scored: the bookkeeping replaces their state. Returns whether a live lane
// scored.
HWY_INLINE bool StepLanes(Batch& batch, double* progress, double* scratch) {
    const D d;
    const std::size_t n = hn::Lanes(d);
    const auto load = [&](int q) HWY_ATTR_INLINE_LAMBDA { return hn::Load(d, batch.state[q]); };
    const auto store = [&](int q, V v) HWY_ATTR_INLINE_LAMBDA { hn::Store(v, d, batch.state[q]); };
    const double w = batch.width;
    const double h = batch.height;

    const LaneBody ball{load(ballPx), load(ballPy), load(ballVx), load(ballVy)};
    const LaneBody red{load(redPx), load(redPy), load(redVx), load(redVy)};
    const LaneBody blue{load(bluePx), load(bluePy), load(blueVx), load(blueVy)};
    V redForceX, redForceY, blueForceX, blueForceY;
    decideLanes(d, *batch.redPlan, batch.field, red, ball, blue, w, h, true, batch.redReads,
                redForceX, redForceY, scratch);
    // Blue's view: x mirrored (W − x) and x velocities negated.
    const V widthV = hn::Set(d, w);
    const auto mirrored = [&](const LaneBody& body) HWY_ATTR_INLINE_LAMBDA {
        return LaneBody{hn::Sub(widthV, body.px), body.py, hn::Neg(body.vx), body.vy};
    };
    decideLanes(d, *batch.bluePlan, batch.field, mirrored(blue), mirrored(ball), mirrored(red), w,
                h, false, batch.blueReads, blueForceX, blueForceY, scratch);
    const V k = hn::Set(d, batch.maxForce);
    normaliseLanes(redForceX, redForceY, k);
    normaliseLanes(blueForceX, blueForceY, k);

    const M leftGoal = hn::Lt(ball.px, hn::Set(d, batch.ballRadius));
    const M rightGoal = hn::Lt(hn::Set(d, w - batch.ballRadius), ball.px);
    const V two = hn::Set(d, 2.0);
    hn::Store(hn::IfThenElse(leftGoal, two, hn::IfThenElseZero(rightGoal, hn::Set(d, 1.0))), d,
              batch.goal);

    const double playerRadius = batch.playerRadius;
    const double ballRadius = batch.ballRadius;
    const V ballWallY = wallLanes(d, ball.py, ballRadius, h, k);
    const V redWallX = wallLanes(d, red.px, playerRadius, w, k);
    const V redWallY = wallLanes(d, red.py, playerRadius, h, k);
    const V blueWallX = wallLanes(d, blue.px, playerRadius, w, k);
    const V blueWallY = wallLanes(d, blue.py, playerRadius, h, k);

    const double playerSum = playerRadius + playerRadius;
    const double ballSum = ballRadius + playerRadius;
    const double ballApart = noContactFrom(ballSum);
    V bluePushOnRedX, bluePushOnRedY, ballPushOnRedX, ballPushOnRedY, ballPushOnBlueX,
        ballPushOnBlueY;
    contactLanes(d, hn::Sub(red.px, blue.px), hn::Sub(red.py, blue.py), playerSum,
                 noContactFrom(playerSum), bluePushOnRedX, bluePushOnRedY);
    contactLanes(d, hn::Sub(red.px, ball.px), hn::Sub(red.py, ball.py), ballSum, ballApart,
                 ballPushOnRedX, ballPushOnRedY);
    contactLanes(d, hn::Sub(blue.px, ball.px), hn::Sub(blue.py, ball.py), ballSum, ballApart,
                 ballPushOnBlueX, ballPushOnBlueY);

    // The sums grouped exactly as in stepMatch.
    const V ballTotalX = hn::Neg(hn::Add(ballPushOnBlueX, ballPushOnRedX));
    const V ballTotalY = hn::Sub(ballWallY, hn::Add(ballPushOnBlueY, ballPushOnRedY));
    const V redTotalX =
        hn::Add(hn::Add(hn::Add(ballPushOnRedX, bluePushOnRedX), redWallX), redForceX);
    const V redTotalY =
        hn::Add(hn::Add(hn::Add(ballPushOnRedY, redForceY), bluePushOnRedY), redWallY);
    const V blueTotalX =
        hn::Add(hn::Sub(hn::Add(ballPushOnBlueX, blueForceX), bluePushOnRedX), blueWallX);
    const V blueTotalY =
        hn::Add(blueWallY, hn::Sub(hn::Add(ballPushOnBlueY, blueForceY), bluePushOnRedY));

    const V c = hn::Set(d, batch.damping);
    const V dt = hn::Set(d, frameTimeStep);
    const double ballOver = exactReciprocal(batch.ballMass);
    const double redOver = exactReciprocal(batch.redMass);
    const double blueOver = exactReciprocal(batch.blueMass);
    const V newBallVx = eulerLanes(ballTotalX, ball.vx, c, batch.ballMass, ballOver, dt);
    const V newBallVy = eulerLanes(ballTotalY, ball.vy, c, batch.ballMass, ballOver, dt);
    const V newRedVx = eulerLanes(redTotalX, red.vx, c, batch.redMass, redOver, dt);
    const V newRedVy = eulerLanes(redTotalY, red.vy, c, batch.redMass, redOver, dt);
    const V newBlueVx = eulerLanes(blueTotalX, blue.vx, c, batch.blueMass, blueOver, dt);
    const V newBlueVy = eulerLanes(blueTotalY, blue.vy, c, batch.blueMass, blueOver, dt);
    const V newBallPx = hn::Add(hn::Mul(newBallVx, dt), ball.px);
    store(ballVx, newBallVx);
    store(ballVy, newBallVy);
    store(redVx, newRedVx);
    store(redVy, newRedVy);
    store(blueVx, newBlueVx);
    store(blueVy, newBlueVy);
    store(ballPx, newBallPx);
    store(ballPy, hn::Add(hn::Mul(newBallVy, dt), ball.py));
    store(redPx, hn::Add(hn::Mul(newRedVx, dt), red.px));
    store(redPy, hn::Add(hn::Mul(newRedVy, dt), red.py));
    store(bluePx, hn::Add(hn::Mul(newBlueVx, dt), blue.px));
    store(bluePy, hn::Add(hn::Mul(newBlueVy, dt), blue.py));

    const M scored = hn::Or(leftGoal, rightGoal);
    const V x = hn::IfThenElse(scored, hn::Set(d, 0.5 * w), newBallPx);
    const V redProgress = progressLanes(d, x, w);
    const V blueProgress = progressLanes(d, hn::Sub(widthV, x), w);
    store(redProgressSum, hn::Add(load(redProgressSum), redProgress));
    store(blueProgressSum, hn::Add(load(blueProgressSum), blueProgress));
    hn::StoreU(redProgress, d, progress);
    hn::StoreU(blueProgress, d, progress + n);
    return !hn::AllFalse(d, hn::And(scored, hn::Gt(hn::Load(d, batch.live), hn::Zero(d))));
}

// Steps every lane from batch step `step` until a live lane scores or
// `most` steps are done; returns the steps done (1 to most). Step t's
// progress goes to the ring's frame t mod ringFrames.
std::uint64_t RunLanes(Batch& batch, std::uint64_t step, std::uint64_t most, double* scratch) {
    const std::size_t n = hn::Lanes(D());
    std::uint64_t frame = step % batch.ringFrames;
    for (std::uint64_t done = 1;; ++done) {
        const bool scored = StepLanes(batch, batch.progress + frame * 2 * n, scratch);
        if (scored || done == most) return done;
        if (++frame == batch.ringFrames) frame = 0;
    }
}

std::size_t LaneWidth() { return hn::Lanes(D()); }

}  // namespace HWY_NAMESPACE
}  // namespace lanes
}  // namespace evoball
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace evoball {
namespace lanes {

HWY_EXPORT(RunLanes);
HWY_EXPORT(LaneWidth);

namespace {

// What each lane plays now, for the bookkeeping between steps.
struct Lane {
    bool busy = false;
    std::size_t match = 0;      // index into the clock seconds
    std::int64_t frame = 0;     // frames played of this match
    std::uint64_t firstStep = 0;  // the batch step of its first frame
    FrameCounters counters;
    // The kick-off state (positions; every velocity starts at zero).
    Vec2 ball, red, blue;
};

// The kick-off places of a default match at a clock second, as
// MatchState::kickOff draws them.
MatchState kickedOff(Random& random, std::uint32_t clockSecond) {
    MatchState match(nullptr, nullptr, random, CalendarClock::fixed(clockSecond));
    match.kickOff();
    return match;
}

// Bit v set where a decision of the plan reads planned value v: the
// positions, the entries its features, conditions and actions read, and the
// slots it computes.
std::uint64_t valuesRead(const DecisionPlan& plan) {
    static_assert(plannedValueCount <= 64);
    std::uint64_t reads = 0;
    const auto mark = [&](int value) { reads |= std::uint64_t{1} << value; };
    const auto markOps = [&](const auto& ops) {
        for (int i = 0; i < ops.size(); ++i) {
            const FeatureOp& op = ops.ops[i];
            const bool entries = i < ops.ends[dotGroup];
            if (i < ops.ends[differenceGroup]) mark(op.a);
            if (entries) mark(op.a + 1);
            if (i >= ops.ends[lengthGroup] && entries) {
                mark(op.b);
                mark(op.b + 1);
            }
        }
    };
    markOps(plan.early);
    for (int r = 0; r < plan.liveRules; ++r) {
        const PlannedRule& rule = plan.rules[r];
        markOps(rule.late);
        for (const PlannedCondition* c : {&rule.a, &rule.b}) {
            mark(c->valueA);
            mark(c->valueB);
        }
        for (const PlannedAction& action : rule.actions) {
            mark(action.entry);
            mark(action.entry + 1);
        }
    }
    return reads;
}

}  // namespace
}  // namespace lanes

bool lanesEnabled() {
    static const bool enabled = [] {
        const char* chosen = std::getenv("EVOBALL_LANES");
        return !(chosen && std::strcmp(chosen, "off") == 0);
    }();
    return enabled;
}

std::size_t laneCount() { return HWY_DYNAMIC_DISPATCH(lanes::LaneWidth)(); }

std::vector<LaneTarget> laneTargets() {
    std::vector<LaneTarget> targets;
    for (const std::int64_t bit : hwy::SupportedAndGeneratedTargets()) {
        targets.push_back(LaneTarget{hwy::TargetName(bit), bit});
    }
    return targets;
}

void useLaneTarget(std::int64_t bit) { hwy::SetSupportedTargetsForTest(bit); }

bool playPairOnLanes(const Genotype& red, const Genotype& blue,
                     std::span<const std::uint32_t> clockSeconds, std::int64_t steps,
                     std::span<MatchOutcome> outcomes,
                     const std::function<bool()>* stopRequested, std::int64_t replayedFrom) {
    using namespace lanes;
    const GenotypeController redController(red, DecisionEngine::interpreted);
    const GenotypeController blueController(blue, DecisionEngine::interpreted);
    Random random;
    const MatchState defaults(nullptr, nullptr, random, CalendarClock::fixed(0));

    const auto batchHolder = std::make_unique<Batch>();
    Batch& batch = *batchHolder;
    batch.redPlan = &redController.plan();
    batch.bluePlan = &blueController.plan();
    batch.redReads = valuesRead(redController.plan());
    batch.blueReads = valuesRead(blueController.plan());
    batch.field = fieldFeatures(defaults.fieldSize);
    batch.width = defaults.fieldSize.x;
    batch.height = defaults.fieldSize.y;
    batch.ballRadius = defaults.ballRadius;
    batch.playerRadius = defaults.playerRadius;
    batch.maxForce = defaults.maxForce;
    batch.damping = defaults.damping;
    batch.ballMass = defaults.ball.mass;
    batch.redMass = defaults.red.mass;
    batch.blueMass = defaults.blue.mass;

    const std::size_t n = laneCount();
    // A rally that is replayed has at most min(steps, replayedFrom) frames.
    batch.ringFrames = static_cast<std::uint64_t>(
        std::max<std::int64_t>(1, std::min(steps, std::max<std::int64_t>(replayedFrom, 0))));
    std::vector<double> ring(batch.ringFrames * 2 * n);
    batch.progress = ring.data();
    // The values of a decision: plannedValueCount quantities of n lanes.
    auto scratch = hwy::AllocateAligned<double>(plannedValueCount * n);

    std::array<Lane, mostLanes> lanes{};
    std::size_t nextMatch = 0;
    std::size_t busyLanes = 0;
    std::vector<FrameProgress> rally;
    // The kick-off state on lane l; the progress sums are kept.
    const auto kickOff = [&](std::size_t l) {
        const Lane& lane = lanes[l];
        const double values[] = {lane.ball.x, lane.ball.y, 0.0, 0.0, lane.red.x, lane.red.y,
                                 0.0, 0.0, lane.blue.x, lane.blue.y, 0.0, 0.0};
        for (int q = 0; q <= blueVy; ++q) batch.state[q][l] = values[q];
    };
    // Fills idle lanes with the next matches; lanes left idle keep playing
    // whatever they hold, and nothing reads it.
    const auto fill = [&](std::uint64_t step) {
        for (std::size_t l = 0; l < n; ++l) {
            while (!lanes[l].busy && nextMatch < clockSeconds.size()) {
                if (steps <= 0) {
                    outcomes[nextMatch++] = MatchOutcome{};
                    continue;
                }
                Lane& lane = lanes[l];
                lane = Lane{};
                lane.busy = true;
                lane.match = nextMatch++;
                lane.firstStep = step;
                const MatchState start = kickedOff(random, clockSeconds[lane.match]);
                lane.ball = start.ball.position;
                lane.red = start.red.position;
                lane.blue = start.blue.position;
                ++busyLanes;
                batch.live[l] = 1.0;
                batch.state[redProgressSum][l] = 0.0;
                batch.state[blueProgressSum][l] = 0.0;
                kickOff(l);
            }
        }
    };
    const auto finish = [&](std::size_t l, MatchOutcome outcome) {
        outcomes[lanes[l].match] = outcome;
        lanes[l].busy = false;
        batch.live[l] = 0.0;
        --busyLanes;
    };

    std::uint64_t step = 0;
    std::int64_t sinceLook = 0;
    fill(step);
    while (busyLanes > 0) {
        // Up to the first lane's last frame, or the next look.
        std::int64_t most = playedFramesBetweenLooks - sinceLook;
        for (std::size_t l = 0; l < n; ++l) {
            if (lanes[l].busy) most = std::min(most, steps - lanes[l].frame);
        }
        const auto done = static_cast<std::int64_t>(HWY_DYNAMIC_DISPATCH(RunLanes)(
            batch, step, static_cast<std::uint64_t>(most), scratch.get()));
        step += static_cast<std::uint64_t>(done);
        for (std::size_t l = 0; l < n; ++l) {
            Lane& lane = lanes[l];
            if (!lane.busy) continue;
            lane.frame += done;
            const std::int64_t s = lane.frame - 1;  // the frame just played
            const auto result = static_cast<StepResult>(static_cast<int>(batch.goal[l]));
            if (result != StepResult::playOn) {
                wrappingIncrement(result == StepResult::rightGoal ? lane.counters.rightGoals
                                                                  : lane.counters.leftGoals);
            }
            MatchOutcome outcome;
            outcome.redProgress = batch.state[redProgressSum][l];
            outcome.blueProgress = batch.state[blueProgressSum][l];
            if (result != StepResult::playOn && s < replayedFrom) {
                rally.clear();
                for (std::int64_t f = 0; f <= s; ++f) {
                    const double* at =
                        batch.progress + ((lane.firstStep + f) % batch.ringFrames) * 2 * n;
                    rally.push_back(FrameProgress{at[l], at[n + l]});
                }
                if (!replayRally(rally, result, s + 1, steps, lane.counters, outcome,
                                 stopRequested)) {
                    return false;
                }
                finish(l, outcome);
            } else if (s + 1 == steps) {
                outcome.redGoals = lane.counters.leftGoals;
                outcome.blueGoals = lane.counters.rightGoals;
                finish(l, outcome);
            } else if (result != StepResult::playOn) {
                kickOff(l);
            }
        }
        fill(step);
        sinceLook += done;
        if (sinceLook == playedFramesBetweenLooks) {
            sinceLook = 0;
            if (busyLanes > 0 && stopRequested != nullptr && (*stopRequested)()) return false;
        }
    }
    return true;
}

}  // namespace evoball

#endif  // HWY_ONCE
