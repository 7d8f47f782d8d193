/*
 * Checks the geometry of a gear stick on a gate whose coordinates run from -1 to 1, with neutral
 * at (0, 0), a bar along y = 0 and three slots at x = -1, 0 and 1. Hand-calculated poses are
 * compared with the projected knob, scale and hole, and positions are turned back into gear
 * indices. Stepwise motion and whole paths are then followed to confirm that they pass through the
 * bar when changing slots. Easing and the dot on the printed pattern are checked against fixed
 * values. The tests share tables and small helpers but no changing state.
 */
#include <gtest/gtest.h>

#include "CaseNames.h"
#include "face/StickModel.h"

#include <cmath>

using namespace corvaneui;

namespace
{
struct PoseCase
{
    const char* gear;
    int index;
    float x, y;
    double u, v, s, hx, hy;   // worked out by hand from the model in degrees, outside this code
};

// The outer columns mirror each other about u = 671, which helps when editing a row: gear 1 lies
// 107.894346 to the left and gear 5 the same distance to the right, with equal v and s.
const PoseCase poseCases[] {
    { "N", 0,  0,  0, 671.000000, 525.000000, 1.000000, 671.000000, 669.000000 },
    { "1", 1, -1, -1, 563.105654, 457.043304, 0.952757, 657.165917, 651.225852 },
    { "2", 2, -1,  1, 563.105654, 623.391602, 1.014654, 664.082959, 676.109659 },
    { "3", 3,  0, -1, 671.000000, 445.000838, 0.959763, 671.000000, 651.225852 },
    { "4", 4,  0,  1, 671.000000, 619.460856, 1.025878, 671.000000, 676.109659 },
    { "5", 5,  1, -1, 778.894346, 457.043304, 0.952757, 684.834083, 651.225852 },
    { "R", 6,  1,  1, 778.894346, 623.391602, 1.014654, 677.917041, 676.109659 },
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of PoseCase; otherwise a failure prints the raw bytes of the struct.
void PrintTo (const PoseCase& c, std::ostream* os)
{
    *os << "gear " << c.gear << " at (" << c.x << ", " << c.y << ")";
}
}

class StickPoseAtGears : public ::testing::TestWithParam<PoseCase> {};

// Goes round the circle for each gear: index to gate position, position to pose, and position back
// to index. This pins gearPosition and gearIndexAt as inverses at the seven gears.
TEST_P (StickPoseAtGears, KnobScaleAndHoleMatchTheModel)
{
    const auto& c = GetParam();
    const auto gate = StickModel::gearPosition (c.index);
    EXPECT_EQ (gate.x, c.x);
    EXPECT_EQ (gate.y, c.y);

    const auto pose = StickModel::stickPose (c.x, c.y);
    // The table holds six decimals, so 1e-5 covers its rounding while still catching a real change
    // in the projection.
    EXPECT_NEAR (pose.u, c.u, 1e-5);
    EXPECT_NEAR (pose.v, c.v, 1e-5);
    EXPECT_NEAR (pose.s, c.s, 1e-5);
    EXPECT_NEAR (pose.hx, c.hx, 1e-5);
    EXPECT_NEAR (pose.hy, c.hy, 1e-5);
    EXPECT_NEAR (pose.X * pose.X + pose.Y * pose.Y + pose.Z * pose.Z, 1.0, 1e-12) << "the lever direction is a unit vector";
    EXPECT_EQ (StickModel::gearIndexAt (c.x, c.y), c.index);
}

INSTANTIATE_TEST_SUITE_P (Gears, StickPoseAtGears, ::testing::ValuesIn (poseCases),
                          casenames::by ([] (const PoseCase& c) { return std::string ("Gear") + c.gear; }));

TEST (StickModel, TheStickLeansTowardsItsGearAndTheHoleTravelsLessThanTheKnob)
{
    const auto rest = StickModel::stickPose (0, 0);

    for (const auto& c : poseCases)
    {
        // Neutral is the rest pose itself, so the strict comparison of vertical travel below would
        // become 0 < 0 and fail.
        if (c.index == 0)
            continue;

        const auto p = StickModel::stickPose (c.x, c.y);
        // Left columns move the knob left, the top row moves it up the picture, away from the viewer.
        EXPECT_EQ (p.u < rest.u, c.x < 0) << c.gear;
        EXPECT_EQ (p.v < rest.v, c.y < 0) << c.gear;
        EXPECT_EQ (p.s < 1.0, c.y < 0) << c.gear;
        // Gears 3 and 4 stay in the middle column, where knob and hole both have no sideways
        // travel; the 1e-9 lets that tie pass. The vertical check needs no such margin, because
        // every gear left in the loop has y = -1 or 1.
        EXPECT_LT (std::abs (p.hx - rest.hx), std::abs (p.u - rest.u) + 1e-9) << c.gear;
        EXPECT_LT (std::abs (p.hy - rest.hy), std::abs (p.v - rest.v)) << c.gear;
    }
}

TEST (StickModel, WarpFactorsAreOneAtRestAndGrowWithTheTilt)
{
    const auto rest = StickModel::warpFactors (StickModel::stickPose (0, 0));
    EXPECT_DOUBLE_EQ (rest.sx, 1.0);
    EXPECT_NEAR (rest.sy, 1.0, 1e-12);

    const auto side = StickModel::warpFactors (StickModel::stickPose (1, 0));
    // A tilt of 18.231 degrees shortens x by its cosine, about 0.9498, so the factor that undoes
    // it is about 1.0528.
    EXPECT_NEAR (side.sx, 1.0 / std::cos (18.231 * 3.141592653589793 / 180.0), 1e-9) << "a sideways tilt foreshortens x only";
    EXPECT_NEAR (side.sy, 1.0, 1e-12);
}

//==============================================================================
namespace
{
struct IndexCase
{
    float x, y;
    int index;
};

/** "X0p019_YMinus0p019_GearN", "X0p02_Y0_NoGear". */
std::string caseName (const IndexCase& c)
{
    const char* const gears[] { "N", "1", "2", "3", "4", "5", "R" };
    // The range check keeps -1, the index for no gear, from reading outside the seven names.
    return casenames::text ("X ", c.x, ", Y ", c.y, ", ", c.index >= 0 && c.index < 7 ? std::string ("gear ") + gears[c.index] : "no gear");
}

void PrintTo (const IndexCase& c, std::ostream* os)
{
    *os << "(" << c.x << ", " << c.y << "): gear index " << c.index;
}
} // namespace

class GearIndexAt : public ::testing::TestWithParam<IndexCase> {};

TEST_P (GearIndexAt, NamesTheGearUnderAPosition)
{
    const auto& c = GetParam();
    EXPECT_EQ (StickModel::gearIndexAt (c.x, c.y), c.index) << c.x << ", " << c.y;
}

// Around neutral both coordinates must be close: 0.019 off still counts, 0.02 does not. At the
// slot ends only y has to be close, while x just selects a column, so (0.51, 1) is gear 6 but (-1,
// -0.97) is no gear.
INSTANTIATE_TEST_SUITE_P (Positions, GearIndexAt, ::testing::Values (
    IndexCase { 0.0f, 0.0f, 0 }, IndexCase { 0.019f, -0.019f, 0 }, IndexCase { 0.02f, 0.0f, -1 },
    IndexCase { 0.0f, 0.5f, -1 }, IndexCase { -1.0f, -0.98f, 1 }, IndexCase { -1.0f, -0.97f, -1 },
    IndexCase { -1.0f, 0.98f, 2 }, IndexCase { 0.0f, -1.0f, 3 }, IndexCase { 0.0f, 1.0f, 4 },
    IndexCase { 1.0f, -1.0f, 5 }, IndexCase { 1.0f, 1.0f, 6 },
    // Columns round to nearest with halves to even, and clamp to the outer slots.
    IndexCase { 0.5f, -1.0f, 3 }, IndexCase { -0.5f, 1.0f, 4 }, IndexCase { 0.51f, 1.0f, 6 },
    IndexCase { 1.5f, -1.0f, 5 }, IndexCase { -3.0f, 1.0f, 2 }),
    casenames::by ([] (const IndexCase& c) { return caseName (c); }));

//==============================================================================
namespace
{
bool onTheGate (GatePoint p)
{
    // Repeated float steps gather rounding errors, so a point may lie this far off a line or past
    // an end.
    constexpr float eps = 1e-5f;
    const bool onBar = std::abs (p.y) < eps && p.x >= -1 - eps && p.x <= 1 + eps;
    const bool inSlot = (std::abs (p.x + 1) < eps || std::abs (p.x) < eps || std::abs (p.x - 1) < eps)
                        && p.y >= -1 - eps && p.y <= 1 + eps;
    return onBar || inSlot;
}

// Movement on the gate follows one axis at a time, so the sum of both differences also measures a
// step that turns a corner; a straight-line distance would come out too short there.
float gateDistance (GatePoint a, GatePoint b)
{
    return std::abs (a.x - b.x) + std::abs (a.y - b.y);
}
}

TEST (StepTowards, NeverLeavesTheGateAndNeverOverrunsTheStep)
{
    const GatePoint starts[] { { 0, 0 }, { -1, 1 }, { 1, -1 }, { 0, -1 }, { -0.3f, 0 }, { 1, 0.4f } };
    const GatePoint targets[] { { 1, -1 }, { -1, 1 }, { 0.7f, 0 }, { 0, 0.8f }, { -1, -0.2f }, { 0.45f, 0 }, { 1, 1 } };

    for (auto start : starts)
    {
        for (auto target : targets)
        {
            auto p = start;

            // The longest route here is 4 units, or 19 steps of 0.22. The remaining steps check
            // that a stick that has arrived stays at its target.
            for (int step = 0; step < 40; ++step)
            {
                const auto next = StickModel::stepTowards (p, target, 0.22f);
                ASSERT_TRUE (onTheGate (next)) << next.x << ", " << next.y;
                ASSERT_LE (gateDistance (p, next), 0.22f + 1e-5f);
                p = next;
            }

            EXPECT_NEAR (p.x, target.x, 1e-5f) << "from " << start.x << "," << start.y;
            EXPECT_NEAR (p.y, target.y, 1e-5f) << "from " << start.x << "," << start.y;
        }
    }
}

TEST (StepTowards, FromGearTwoTowardsFiveGoesUpTheLeftSlotToTheBarFirst)
{
    GatePoint p { -1, 1 };
    std::vector<GatePoint> trail;

    // The exact comparison demands that the last step lands on the target itself, not merely near
    // it. The limit of 30 ends the loop if it never does, and the length check below then fails.
    while (trail.size() < 30 && ! (p.x == 1 && p.y == -1))
    {
        p = StickModel::stepTowards (p, { 1, -1 }, 0.22f);
        trail.push_back (p);
    }

    ASSERT_FALSE (trail.empty());
    EXPECT_EQ (p.x, 1.0f);
    EXPECT_EQ (p.y, -1.0f);

    // The first steps stay in the left slot until the bar is reached.
    size_t i = 0;
    // The y values run 0.78, 0.56, 0.34, 0.12; the fifth step spends 0.12 reaching the bar and
    // 0.10 along it, which ends this loop with i at 4.
    for (; i < trail.size() && trail[i].y > 0; ++i)
        EXPECT_EQ (trail[i].x, -1.0f);

    EXPECT_EQ (i, 4u) << "1.0 of slot at 0.22 per step: four steps in the slot, the fifth turns onto the bar";
    // Total distance 1 + 2 + 1 = 4 gate units at 0.22 per step: 19 steps.
    EXPECT_EQ (trail.size(), 19u);
}

TEST (StepTowards, TurnsCornersWithinOneStep)
{
    // 0.1 left to the bar, then 0.12 along it.
    const auto p = StickModel::stepTowards ({ 0, 0.1f }, { 1, 0 }, 0.22f);
    EXPECT_EQ (p.y, 0.0f);
    EXPECT_NEAR (p.x, 0.12f, 1e-6f);

    // Along the bar into the target's slot with what is left of the step.
    const auto q = StickModel::stepTowards ({ 0.9f, 0 }, { 1, 1 }, 0.22f);
    EXPECT_EQ (q.x, 1.0f);
    EXPECT_NEAR (q.y, 0.12f, 1e-6f);
}

//==============================================================================
TEST (MovePath, ThroughTheBarBetweenSlotsAndStraightWithinOne)
{
    // The path is measured with the function passed in, and the factor 100 makes lengths in that
    // measure easy to tell from gate units.
    auto manhattan = [] (GatePoint a, GatePoint b) { return gateDistance (a, b) * 100.0f; };

    const auto across = StickModel::makePath ({ -1, -1 }, { 1, 1 }, manhattan);
    // Start, two corners on the bar and target make four points, with legs of 100, 200 and 100. A
    // mismatch stops the test before the corners are read.
    ASSERT_EQ (across.pointCount, 4);
    EXPECT_EQ (across.points[1].x, -1.0f); EXPECT_EQ (across.points[1].y, 0.0f);
    EXPECT_EQ (across.points[2].x, 1.0f);  EXPECT_EQ (across.points[2].y, 0.0f);
    EXPECT_FLOAT_EQ (across.totalLength, 400.0f);

    const auto within = StickModel::makePath ({ -1, -1 }, { -1, 1 }, manhattan);
    EXPECT_EQ (within.pointCount, 2);
    EXPECT_FLOAT_EQ (within.totalLength, 200.0f);

    const auto fromBar = StickModel::makePath ({ 0, 0 }, { 1, -1 }, manhattan);
    // Neutral already lies on the bar, so only the corner at (1, 0) comes between the ends, in
    // either direction.
    EXPECT_EQ (fromBar.pointCount, 3);
    const auto toBar = StickModel::makePath ({ 1, -1 }, { 0, 0 }, manhattan);
    EXPECT_EQ (toBar.pointCount, 3);

    // Walking the path: 150 units is half way down the first segment's successor.
    const auto p = across.pointAt (150.0f);
    // The first 100 units reach the bar; the other 50 are a quarter of its 200-unit leg, giving x
    // = -1 + 0.25 * 2 = -0.5.
    EXPECT_FLOAT_EQ (p.x, -0.5f);
    EXPECT_FLOAT_EQ (p.y, 0.0f);
    // A distance beyond the total length of 400 stops at the last point.
    const auto end = across.pointAt (1000.0f);
    EXPECT_FLOAT_EQ (end.x, 1.0f);
    EXPECT_FLOAT_EQ (end.y, 1.0f);
}

TEST (MoveEasing, StartsAndEndsSlowlyAndIsSymmetric)
{
    // These values fit 2t² up to the middle and its mirror image afterwards: 2 * 0.0625 = 0.125,
    // and 1 - 0.125 = 0.875.
    EXPECT_DOUBLE_EQ (StickModel::ease (0.0), 0.0);
    EXPECT_DOUBLE_EQ (StickModel::ease (0.25), 0.125);
    EXPECT_DOUBLE_EQ (StickModel::ease (0.5), 0.5);
    EXPECT_DOUBLE_EQ (StickModel::ease (0.75), 0.875);
    EXPECT_DOUBLE_EQ (StickModel::ease (1.0), 1.0);

    for (double t = 0.0; t <= 1.0; t += 0.05)
        EXPECT_NEAR (StickModel::ease (t) + StickModel::ease (1.0 - t), 1.0, 1e-12);

    EXPECT_DOUBLE_EQ (StickModel::moveDurationMs (100.0f), 180.0);
}

TEST (PrintedDot, RunsAlongThePrintedH)
{
    struct Case { float x, y; double px, py; };
    // Columns are 68 apart, so x = 0.5 gives 1026 + 34 = 1060. The slot ends are not level: the
    // left column's top is at 664 and the right one's at 671, so y depends on the column too.
    const Case cases[] {
        { 0, 0, 1026, 714 },   // N on the bar
        { -1, -1, 958, 664 },  // top of the left column
        { 0, 1, 1026, 762 },   // bottom of the middle column
        { 1, 1, 1094, 767 },   // bottom of the right column
        { 1, -1, 1094, 671 },
        { 0.5f, 0, 1060, 714 },
        { 0, -0.5f, 1026, 690 },
    };

    for (const auto& c : cases)
    {
        const auto dot = StickModel::printedDot (c.x, c.y);
        EXPECT_NEAR (dot[0], c.px, 1e-9) << c.x << ", " << c.y;
        EXPECT_NEAR (dot[1], c.py, 1e-9) << c.x << ", " << c.y;
    }
}
