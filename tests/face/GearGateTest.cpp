/*
 * Exercises the GearGate by itself: how the stick travels, follows a drag and reports a gear to
 * the host. A gate position has x from -1 to 1 along a middle bar and y from -1 to 1 in three
 * slots, and knobCentre() turns it into a place in the component. Tests start a move or a drag,
 * then call onTimerTick() with times of their own, so nothing depends on the real clock. A gesture
 * counter on the gear parameter shows that the host hears of a gear once, when the stick has
 * arrived, and not on the way.
 */
#include <gtest/gtest.h>

#include "CaseNames.h"
#include "FaceTestSupport.h"
#include "CorvaneProcessor.h"
#include "face/GearGate.h"

using namespace corvaneui;
using facetest::mouseEvent;

namespace
{
/** A gate on the painted face at 1536 x 1024, so that one component px is one source px. */
class GearGateFixture : public ::testing::Test
{
protected:
    // The kit is built on a raw pointer to the store, so the store is loaded first and has to stay
    // alive as long as the kit is used.
    void SetUp() override
    {
        facetest::addFaceArt (table);
        store = marl::ArtStore::fromSource (table.source());
        kit = marl::ArtKit (store.get());
        gear = processor.parameters.getParameter ("gear");
        ASSERT_NE (gear, nullptr);
    }

    /** Opens the gate with the parameter at a gear first (the first value places the stick). */
    GearGate& open (int startGear = 0)
    {
        // The parameter is set before the gate exists, so the stick starts at that gear at rest.
        // The counter is attached last and therefore does not see this first change.
        facetest::setChoice (gear, (float) startGear);
        gate = std::make_unique<GearGate> (processor.parameters, "gear");
        gate->setBounds (0, 0, 1536, 1024);
        // The first empty argument means no logo area, so the whole gate takes clicks unless a
        // test attaches another.
        gate->attachFaceArt (&kit, {}, {});
        counter = std::make_unique<facetest::GestureCounter> (gear);
        return *gate;
    }

    juce::Point<float> knobAt (float x, float y) const   { return gate->knobCentre (x, y).centre; }
    juce::Point<float> knobNow() const                   { const auto p = gate->stickPosition(); return knobAt (p.x, p.y); }

    /** Runs the animation to its end with ticks at chosen times. */
    void finishMove()
    {
        // One tick just past the planned end is enough, since a position is worked out from the
        // time since the start and not from the number of ticks.
        gate->onTimerTick (gate->getMoveStartMs() + gate->getMoveDurationMs() + 1.0);
    }

    // True on the bar, where y is 0, and in the slots at x -1, 0 and 1. For example (-1, 0.34) is
    // on the gate and (0.5, 0.2) is not. A stick that cut a corner would fail here.
    static bool onTheGate (GatePoint p)
    {
        constexpr float eps = 1e-5f;
        const bool inColumn = std::abs (p.x + 1) < eps || std::abs (p.x) < eps || std::abs (p.x - 1) < eps;
        return (std::abs (p.y) < eps && std::abs (p.x) <= 1 + eps) || (inColumn && std::abs (p.y) <= 1 + eps);
    }

    // Members are destroyed in reverse order: the counter first, which still has to unregister
    // from the parameter, then the gate, the kit and the store, and the processor last. Moving the
    // processor down would leave the others with dangling pointers.
    CorvaneProcessor processor;
    testart::ResourceTable table;
    std::unique_ptr<marl::ArtStore> store;
    marl::ArtKit kit;
    juce::RangedAudioParameter* gear = nullptr;
    std::unique_ptr<GearGate> gate;
    std::unique_ptr<facetest::GestureCounter> counter;
};
}

//==============================================================================
TEST_F (GearGateFixture, FirstValuePlacesTheStickWithoutAMove)
{
    auto& g = open (4);
    EXPECT_EQ (g.stickPosition().x, 0.0f);
    EXPECT_EQ (g.stickPosition().y, 1.0f);
    EXPECT_FALSE (g.isAnimating());
    EXPECT_FALSE (g.isTimerRunning());
    ASSERT_EQ (g.getNumGearButtons(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (g.getGearButton (i)->getToggleState(), i == 4);

    // The knob at N is where the picture has it: (671, 525) source px.
    g.moveStickTo (0, 0, 0);
    // The arguments above are x, y and the gear to report on arrival. This tick completes the
    // move, so the knob is measured at rest.
    finishMove();
    EXPECT_EQ (knobNow(), juce::Point<float> (671.0f, 525.0f));
}

TEST_F (GearGateFixture, DragNodesCoverTheBarAndTheThreeSlots)
{
    auto& g = open();
    const auto& nodes = g.getDragNodes();
    ASSERT_EQ (nodes.size(), 261u);

    // Column 0 stands for the bar and 1 to 3 for the slots, so the count for index 0 is kept
    // separately. 81 bar nodes and 3 x 60 slot nodes make up the 261.
    int onBar = 0, perColumn[4] {};
    for (const auto& n : nodes)
    {
        const auto k = knobAt (n.gateX, n.gateY);
        EXPECT_FLOAT_EQ (n.screenX, k.x);
        EXPECT_FLOAT_EQ (n.screenY, k.y);

        if (n.column == 0)
        {
            ++onBar;
            EXPECT_EQ (n.gateY, 0.0f);
        }
        else
        {
            ASSERT_GE (n.column, 1);
            ASSERT_LE (n.column, 3);
            ++perColumn[n.column];
            // Column 1 is the slot at x -1, column 2 the one at 0 and column 3 the one at 1.
            EXPECT_EQ (n.gateX, (float) (n.column - 2));
            EXPECT_NE (n.gateY, 0.0f) << "slot nodes leave the crossing to the bar";
        }
    }

    EXPECT_EQ (onBar, 81);
    EXPECT_EQ (perColumn[1], 60);
    EXPECT_EQ (perColumn[2], 60);
    EXPECT_EQ (perColumn[3], 60);

    // Nodes follow the layout.
    g.setBounds (0, 0, 768, 512);
    // Node 40 is the middle of the 81 bar nodes, which is N. At half the size its x is half of
    // 671, so a resize must recompute the nodes; stale ones would pull a drag to the wrong place.
    EXPECT_FLOAT_EQ (g.getDragNodes()[40].screenX, 671.0f / 2.0f);
}

//==============================================================================
TEST_F (GearGateFixture, FromOneToReverseIsThreeSegmentsWithOneCommitAtTheEnd)
{
    auto& g = open (1);
    g.moveToGear (6);

    ASSERT_TRUE (g.isAnimating());
    EXPECT_TRUE (g.isTimerRunning());
    // Gear 1 is at (-1, -1) and R at (1, 1), so the corners are (-1, -1), (-1, 0), (1, 0) and (1,
    // 1).
    ASSERT_EQ (g.getPathPointCount(), 4);

    // Length in source px, measured between the knob centres of the corners.
    const float expectedLength = knobAt (-1, -1).getDistanceFrom (knobAt (-1, 0))
                               + knobAt (-1, 0).getDistanceFrom (knobAt (1, 0))
                               + knobAt (1, 0).getDistanceFrom (knobAt (1, 1));
    EXPECT_NEAR (g.getPath().totalLength, expectedLength, 1e-3f);
    // A move takes 90 ms plus 0.9 ms for each px of its length, so long moves last longer while
    // short ones remain visible.
    EXPECT_NEAR (g.getMoveDurationMs(), 0.9 * expectedLength + 90.0, 1e-3);

    // Down the left slot, along the bar, down the right slot: every frame on the gate.
    bool wentThroughBar = false;
    // Frames 1 to 59 of 60 leave out both ends, so the move is still running at each check and any
    // report to the host would be too early.
    for (int frame = 1; frame < 60; ++frame)
    {
        const double t = frame / 60.0;
        g.onTimerTick (g.getMoveStartMs() + t * g.getMoveDurationMs());
        const auto p = g.stickPosition();
        ASSERT_TRUE (onTheGate (p)) << p.x << ", " << p.y;
        // Catches a stick that jumps from slot to slot: one of the frames has to lie on the bar
        // near its middle.
        wentThroughBar = wentThroughBar || (std::abs (p.y) < 1e-6f && std::abs (p.x) < 0.3f);
        EXPECT_EQ (counter->values, 0) << "nothing reaches the host during the move";
        EXPECT_EQ (counter->begins, 0);
    }

    EXPECT_TRUE (wentThroughBar);

    finishMove();
    EXPECT_FALSE (g.isAnimating());
    EXPECT_FALSE (g.isTimerRunning());
    EXPECT_EQ (g.stickPosition().x, 1.0f);
    EXPECT_EQ (g.stickPosition().y, 1.0f);
    // One begin, one value and one end make the whole move a single change for the host, which
    // matters for automation recording and undo.
    EXPECT_EQ (counter->begins, 1);
    EXPECT_EQ (counter->values, 1);
    EXPECT_EQ (counter->ends, 1);
    EXPECT_EQ (facetest::valueOf (gear), 6.0f);
    EXPECT_TRUE (g.getGearButton (6)->getToggleState());
    EXPECT_FALSE (g.getGearButton (1)->getToggleState());
}

TEST_F (GearGateFixture, WithinOneSlotThePathIsOneStraightSegment)
{
    auto& g = open (1);
    g.moveToGear (2);
    // Gears 1 and 2 share the left slot, so the path passes the bar without a corner there and has
    // only its two ends.
    EXPECT_EQ (g.getPathPointCount(), 2);

    g.onTimerTick (g.getMoveStartMs() + g.getMoveDurationMs() * 0.5);
    EXPECT_EQ (g.stickPosition().x, -1.0f);
    // Half the time is half the length on screen. The two halves of the slot need not be equally
    // long in the picture, so y is only roughly 0.
    EXPECT_NEAR (g.stickPosition().y, 0.0f, 0.2f);
}

TEST_F (GearGateFixture, TheMoveEasesInAndOutOverItsDuration)
{
    // N to 3 is one straight segment up the middle slot; the knob's screen path is straight, so
    // the stick's y is the eased fraction of the way.
    auto& g = open();
    g.moveToGear (3);
    ASSERT_EQ (g.getPathPointCount(), 2);
    const float length = knobAt (0, 0).getDistanceFrom (knobAt (0, -1));
    EXPECT_NEAR (g.getMoveDurationMs(), 0.9 * length + 90.0, 1e-3);

    // The values follow 2t² up to the middle and 1 - 2(1 - t)² after it: t = 0.25 gives 0.125 and
    // t = 0.9 gives 1 - 0.02 = 0.98. They are negative because gear 3 lies at y -1.
    const struct { double t; float y; } frames[] { { 0.0, 0.0f }, { 0.1, -0.02f }, { 0.25, -0.125f },
                                                   { 0.5, -0.5f }, { 0.75, -0.875f }, { 0.9, -0.98f } };
    for (const auto& f : frames)
    {
        g.onTimerTick (g.getMoveStartMs() + f.t * g.getMoveDurationMs());
        EXPECT_NEAR (g.stickPosition().y, f.y, 1e-4f) << "t = " << f.t;
        EXPECT_TRUE (g.isAnimating());
    }

    // A tick before the start counts as the start.
    g.onTimerTick (g.getMoveStartMs() - 50.0);
    EXPECT_EQ (g.stickPosition().y, 0.0f);
}

TEST_F (GearGateFixture, AMoveUnderHalfAPathUnitCommitsAtOnce)
{
    auto& g = open();
    // The second argument limits the step, so the stick stops 0.002 short of the gear. That is too
    // short a way to animate, yet the gear still has to be reported with a complete gesture.
    g.stepStickTowards ({ 0, -1 }, 0.998f);   // 0.002 short of gear 3: a fraction of a source px
    ASSERT_NEAR (g.stickPosition().y, -0.998f, 1e-6f);

    g.moveStickTo (0, -1, 3);
    EXPECT_FALSE (g.isAnimating());
    EXPECT_FALSE (g.isTimerRunning());
    EXPECT_EQ (g.stickPosition().y, -1.0f);
    EXPECT_EQ (facetest::valueOf (gear), 3.0f);
    EXPECT_EQ (counter->begins, 1);
    EXPECT_EQ (counter->ends, 1);
}

TEST_F (GearGateFixture, APressOnTheKnobDuringAMoveStopsIt)
{
    auto& g = open();
    g.moveToGear (5);
    g.onTimerTick (g.getMoveStartMs() + g.getMoveDurationMs() * 0.5);
    // The position halfway is kept so that the press can be shown to freeze the stick exactly
    // there.
    const auto heldAt = g.stickPosition();

    g.mouseDown (mouseEvent (g, knobNow()));
    EXPECT_FALSE (g.isAnimating());
    EXPECT_TRUE (g.isDragging());

    // Without a drag the stick stays where it was caught, and nothing is committed.
    g.onTimerTick (g.getMoveStartMs() + g.getMoveDurationMs() * 2);
    EXPECT_EQ (g.stickPosition().x, heldAt.x);
    EXPECT_EQ (g.stickPosition().y, heldAt.y);
    EXPECT_EQ (counter->values, 0);
    EXPECT_EQ (facetest::valueOf (gear), 0.0f);
}

TEST_F (GearGateFixture, APressAwayFromTheKnobDoesNothing)
{
    auto& g = open();
    // 112 x 1.05 is 117.6, so 120 px misses the knob and 110 px catches it. The miss is tried
    // first, since the second press starts a drag.
    g.mouseDown (mouseEvent (g, knobNow() + juce::Point<float> (120.0f, 0.0f)));
    EXPECT_FALSE (g.isDragging());
    g.mouseDown (mouseEvent (g, knobNow() + juce::Point<float> (110.0f, 0.0f)));
    EXPECT_TRUE (g.isDragging()) << "the grab radius is 112 px times 1.05 at scale 1";
}

//==============================================================================
TEST_F (GearGateFixture, ADiagonalDragFromTwoTowardsFiveRunsUpTheLeftSlotFirst)
{
    auto& g = open (2);
    g.mouseDown (mouseEvent (g, knobNow()));
    ASSERT_TRUE (g.isDragging());
    // The drag only sets where the stick should go; the ticks below carry it there. Gear 5 is at
    // (1, -1), diagonally across from gear 2 at (-1, 1).
    g.mouseDrag (mouseEvent (g, knobAt (1, -1)));

    std::vector<GatePoint> trail;
    double now = 1000.0;
    // The way is 1 up the slot, 2 along the bar and 1 up again. At 0.22 a tick these 4 units take
    // 19 ticks, so 40 leave time to arrive and rest.
    for (int tick = 0; tick < 40; ++tick)
    {
        const auto before = g.stickPosition();
        g.onTimerTick (now += 1000.0 / 60.0);
        const auto p = g.stickPosition();
        trail.push_back (p);
        ASSERT_TRUE (onTheGate (p)) << p.x << ", " << p.y;
        // The step is measured as the sum of both directions because a single tick may turn a
        // corner, where a straight distance would come out shorter than the way travelled.
        EXPECT_LE (std::abs (p.x - before.x) + std::abs (p.y - before.y), 0.22f + 1e-5f);
    }

    EXPECT_EQ (trail[0].x, -1.0f);
    // After four ticks the stick has covered 0.88 and is at y 0.12, still in the left slot.
    EXPECT_EQ (trail[3].x, -1.0f);
    EXPECT_GT (trail[3].y, 0.0f);
    EXPECT_EQ (trail.back().x, 1.0f);
    EXPECT_EQ (trail.back().y, -1.0f);
    EXPECT_EQ (counter->values, 0) << "nothing is sent while dragging";
    // The timer keeps running after the stick has caught up, because the pointer can move on as
    // long as the button is held.
    EXPECT_TRUE (g.isTimerRunning());

    g.mouseUp (mouseEvent (g, knobAt (1, -1)));
    EXPECT_FALSE (g.isDragging());
    EXPECT_EQ (facetest::valueOf (gear), 5.0f);
    EXPECT_EQ (counter->begins, 1);
    EXPECT_EQ (counter->values, 1);
    EXPECT_EQ (counter->ends, 1);
}

TEST_F (GearGateFixture, AReleaseUnderHalfWayReturnsToNeutralEvenFromAGear)
{
    auto& g = open (4);
    g.mouseDown (mouseEvent (g, knobNow()));
    g.mouseDrag (mouseEvent (g, knobAt (0, 0)));

    double now = 0.0;
    for (int tick = 0; tick < 3; ++tick)
        g.onTimerTick (now += 16.0);

    // Three ticks of 0.22 cover 0.66, leaving y at 1 - 0.66 = 0.34. That is below half way, so the
    // release goes to N and not back to gear 4.
    ASSERT_NEAR (g.stickPosition().y, 0.34f, 1e-5f);
    g.mouseUp (mouseEvent (g, knobNow()));
    EXPECT_TRUE (g.isAnimating());
    // The release only starts the run to N. The parameter keeps gear 4 until the stick arrives.
    EXPECT_EQ (counter->values, 0);

    finishMove();
    EXPECT_EQ (g.stickPosition().x, 0.0f);
    EXPECT_EQ (g.stickPosition().y, 0.0f);
    EXPECT_EQ (facetest::valueOf (gear), 0.0f);
    EXPECT_EQ (counter->begins, 1);
    EXPECT_EQ (counter->ends, 1);
}

TEST_F (GearGateFixture, AReleaseBeyondHalfWayRunsOnToTheSlotsGear)
{
    auto& g = open();
    g.mouseDown (mouseEvent (g, knobNow()));
    g.mouseDrag (mouseEvent (g, knobAt (0, 1)));

    double now = 0.0;
    for (int tick = 0; tick < 3; ++tick)
        g.onTimerTick (now += 16.0);

    // 0.66 is past half way into the lower middle slot, so the release carries on to gear 4 at y
    // 1.
    ASSERT_NEAR (g.stickPosition().y, 0.66f, 1e-5f);
    g.mouseUp (mouseEvent (g, knobNow()));
    finishMove();
    EXPECT_EQ (facetest::valueOf (gear), 4.0f);
    EXPECT_EQ (counter->begins, 1);
}

TEST_F (GearGateFixture, HostAutomationDuringADragIsNotFollowedUntilRelease)
{
    auto& g = open();
    g.mouseDown (mouseEvent (g, knobNow()));
    g.mouseDrag (mouseEvent (g, knobAt (0, -1)));
    g.onTimerTick (16.0);

    facetest::setChoice (gear, 5.0f);   // the host moves the gear meanwhile
    EXPECT_FALSE (g.isAnimating());
    EXPECT_TRUE (g.getGearButton (5)->getToggleState()) << "the buttons show the host's value";

    // With the tick before the host's change these make three, and 3 x 0.22 is 0.66. Gear 5 would
    // have pulled the stick towards x 1.
    g.onTimerTick (32.0);
    g.onTimerTick (48.0);
    EXPECT_EQ (g.stickPosition().x, 0.0f) << "the stick keeps following the pointer";
    EXPECT_NEAR (g.stickPosition().y, -0.66f, 1e-5f);

    // A new counter starts from zero, so the host's own change above does not enter the tallies
    // for the release.
    counter = std::make_unique<facetest::GestureCounter> (gear);
    g.mouseUp (mouseEvent (g, knobNow()));
    finishMove();
    EXPECT_EQ (facetest::valueOf (gear), 3.0f) << "the release commits the user's gear";
    EXPECT_EQ (counter->begins, 1);
    EXPECT_EQ (counter->ends, 1);

    // At rest the gate follows the host again, travelling through the gate.
    facetest::setChoice (gear, 2.0f);
    // From gear 3 at (0, -1) to gear 2 at (-1, 1) the way leads over (0, 0) and (-1, 0), which
    // makes four points.
    EXPECT_TRUE (g.isAnimating());
    EXPECT_EQ (g.getPathPointCount(), 4);
    finishMove();
    EXPECT_EQ (g.stickPosition().x, -1.0f);
    EXPECT_EQ (g.stickPosition().y, 1.0f);
}

TEST_F (GearGateFixture, DoubleClickGoesBackToNeutral)
{
    auto& g = open (5);
    // The point is far from the knob at gear 5: a double click works anywhere on the gate, unlike
    // a press, which has to hit the knob.
    g.mouseDoubleClick (mouseEvent (g, { 100.0f, 100.0f }, 2));
    EXPECT_TRUE (g.isAnimating());
    finishMove();
    EXPECT_EQ (facetest::valueOf (gear), 0.0f);
}

TEST_F (GearGateFixture, AGearButtonClickMovesTheStickThere)
{
    auto& g = open();
    g.getGearButton (4)->onClick();
    ASSERT_TRUE (g.isAnimating());
    finishMove();
    EXPECT_EQ (facetest::valueOf (gear), 4.0f);
}

TEST_F (GearGateFixture, TheLogoAreaLetsClicksThrough)
{
    auto& g = open();
    // This is the logo's design rectangle (670, 430, 44, 44) divided by 0.46875, which gives
    // source px and, at this size, component px.
    g.attachFaceArt (&kit, { 1430, 917, 94, 94 }, {});
    EXPECT_FALSE (g.hitTest (1450, 950));
    EXPECT_TRUE (g.hitTest (700, 500));
}

//==============================================================================
namespace
{
struct KeyCase
{
    juce::juce_wchar character;
    bool consumed;
    int gear;   // where the stick goes, or -1
};

std::string gearName (int gear)
{
    return gear == 0 ? "N" : gear == 6 ? "R" : std::to_string (gear);
}

/** "Key_r_MovesToR", "Key_0_PassesOn". */
std::string caseName (const KeyCase& c)
{
    const auto key = casenames::text ("Key_", (char) c.character, "_");
    if (c.gear >= 0)
        return key + "MovesTo" + gearName (c.gear);
    return key + (c.consumed ? "IsConsumed" : "PassesOn");
}

// Kept in the namespace of KeyCase, where GoogleTest looks it up by the argument's type.
void PrintTo (const KeyCase& c, std::ostream* os)
{
    *os << "key '" << (char) c.character << "', " << (c.consumed ? "consumed" : "passed on")
        << (c.gear >= 0 ? ", gear " + gearName (c.gear) : std::string());
}
} // namespace

class GearGateKeys : public GearGateFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P (GearGateKeys, TypedGearsAreConsumedAndOthersPassOn)
{
    const auto& c = GetParam();
    // N is tried from gear 3, because a gate that already stands at N could not show that the key
    // had any effect.
    auto& g = open (c.gear == 0 ? 3 : 0);
    EXPECT_EQ (g.keyPressed (facetest::typed (c.character)), c.consumed);

    if (c.gear < 0)
    {
        EXPECT_FALSE (g.isAnimating());
        return;
    }

    finishMove();
    EXPECT_EQ (facetest::valueOf (gear), (float) c.gear);
    const auto p = StickModel::gearPosition (c.gear);
    EXPECT_EQ (g.stickPosition().x, p.x);
    EXPECT_EQ (g.stickPosition().y, p.y);
}

// 0 and 6 are listed because they are the gear numbers of N and R: the gate must go by the label
// and not take a digit as an index.
INSTANTIATE_TEST_SUITE_P (Keys, GearGateKeys, ::testing::Values (
    KeyCase { '1', true, 1 }, KeyCase { '2', true, 2 }, KeyCase { '3', true, 3 }, KeyCase { '4', true, 4 },
    KeyCase { '5', true, 5 }, KeyCase { 'R', true, 6 }, KeyCase { 'r', true, 6 }, KeyCase { 'N', true, 0 },
    KeyCase { 'n', true, 0 }, KeyCase { '0', false, -1 }, KeyCase { '6', false, -1 }, KeyCase { 'x', false, -1 }),
    casenames::by ([] (const KeyCase& c) { return caseName (c); }));

//==============================================================================
TEST (GearGateWithoutParameter, HasNoButtonsAndIgnoresGearKeys)
{
    CorvaneProcessor processor;
    GearGate gate (processor.parameters, "nothing");
    gate.setBounds (0, 0, 400, 300);
    EXPECT_EQ (gate.getNumGearButtons(), 0);
    // The key is still consumed, because it names a gear, but with no parameter behind the gate
    // there is nothing to move to.
    EXPECT_TRUE (gate.keyPressed (facetest::typed ('3')));
    EXPECT_FALSE (gate.isAnimating());
    gate.mouseDoubleClick (mouseEvent (gate, { 10, 10 }, 2));
    EXPECT_FALSE (gate.isAnimating());
    EXPECT_EQ (gate.stickPosition().x, 0.0f);
}

TEST (GearGateVectorFace, ButtonsSitOnTheGearsAndTheKnobScalesWithTheGate)
{
    CorvaneProcessor processor;
    GearGate gate (processor.parameters, "gear");
    gate.setBounds (0, 0, 400, 300);

    EXPECT_FLOAT_EQ (gate.getVectorKnobSize(), 51.0f);   // 300 x 0.17
    // The outermost gears are half a knob plus 4 px from the edges, here 25.5 + 4 = 29.5, so the
    // knob does not touch the border at any corner.
    const float m = 51.0f / 2 + 4;
    EXPECT_EQ (gate.flatGearPoint (-1, -1), juce::Point<float> (m, m));
    EXPECT_EQ (gate.flatGearPoint (1, 1), juce::Point<float> (400 - m, 300 - m));

    for (int i = 0; i < gate.getNumGearButtons(); ++i)
    {
        const auto g = StickModel::gearPosition (i);
        const auto p = gate.flatGearPoint (g.x, g.y);
        const auto b = gate.getGearButton (i)->getBounds();
        EXPECT_EQ (b.getWidth(), 51);
        // With x at 29.5 and a width of 51, the button starts at 29.5 - 25.5 = 4, which the
        // integer form gives as 29 - 25.
        EXPECT_EQ (b.getX(), (int) p.x - 25);
        EXPECT_EQ (b.getY(), (int) p.y - 25);
    }

    gate.setBounds (0, 0, 1000, 1000);
    // 17 % of 1000 would be 170 and of 100 only 17; the size is held between 28 and 64.
    EXPECT_FLOAT_EQ (gate.getVectorKnobSize(), 64.0f);
    gate.setBounds (0, 0, 100, 100);
    EXPECT_FLOAT_EQ (gate.getVectorKnobSize(), 28.0f);

    // Paths are measured in units of min(width, height) / 800.
    gate.setBounds (0, 0, 800, 400);
    // The shorter side counts: 400 / 800 = 0.5. Dividing by this unit makes the length of a move,
    // and so its duration, independent of the window size.
    EXPECT_FLOAT_EQ (gate.pathUnit(), 0.5f);
}

TEST (GearGateAccessibility, TitlesDescriptionsAndHelpTexts)
{
    CorvaneProcessor processor;
    GearGate gate (processor.parameters, "gear");
    EXPECT_EQ (gate.getTitle(), "Gear");
    EXPECT_EQ (gate.getDescription(), "Gear");
    EXPECT_TRUE (gate.getHelpText().startsWith ("The gearstick. 1 to 5 are five delays"));
    EXPECT_TRUE (gate.getHelpText().endsWith ("or press 1 to 5, R or N. Double-click to go back to N."));
    EXPECT_TRUE (gate.getWantsKeyboardFocus());
    EXPECT_EQ (gate.getProperties()["marlControlParameterIndex"], juce::var (processor.parameters.getParameter ("gear")->getParameterIndex()));

    const char* titles[] { "Neutral", "Gear 1", "Gear 2", "Gear 3", "Gear 4", "Gear 5", "Reverse" };
    const char* texts[] { "N", "1", "2", "3", "4", "5", "R" };
    ASSERT_EQ (gate.getNumGearButtons(), 7);
    // The buttons of one gate share a radio group so that switching one on switches the others
    // off; the bounds fix the range the ids are taken from.
    const int group = gate.getGearButton (0)->getRadioGroupId();
    EXPECT_GE (group, 31232);
    EXPECT_LT (group, 39680);

    for (int i = 0; i < 7; ++i)
    {
        auto* b = gate.getGearButton (i);
        EXPECT_EQ (b->getTitle(), titles[i]);
        EXPECT_EQ (b->getButtonText(), texts[i]);
        EXPECT_EQ (b->getDescription(), juce::String ("Gear: ") + texts[i]);
        EXPECT_FALSE (b->getHelpText().isEmpty());
        EXPECT_EQ (b->getRadioGroupId(), group);
    }

    EXPECT_TRUE (gate.getGearButton (6)->getHelpText().startsWith ("Reverse: the tape speeding up."));

    GearGate second (processor.parameters, "gear");
    // A second gate takes the next id, so two gates open at the same time keep separate groups.
    EXPECT_EQ (second.getGearButton (0)->getRadioGroupId(), group + 1);
}
