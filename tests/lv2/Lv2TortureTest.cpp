// The LV2 plug-in under a careless host (TortureHost.h), through lilv as Linux hosts load it.
// What run() does to the heap and to locks is counted inside run() alone.

#include <gtest/gtest.h>

#include "AudioThreadCounter.h"
#include "Lv2Host.h"
#include "TortureHost.h"

namespace
{
/** One instance under a host's audio thread, its controls on their ports, with buffers for the
    longest block the host allows. */
class Lv2TortureHost
{
public:
    explicit Lv2TortureHost (const lv2host::World& world) : instance (world, urids, torture::rate, (int) torture::bound)
    {
        for (auto* channel : { &inL, &inR, &outL, &outR })
            channel->assign (torture::bound, 0.0f);
    }

    bool valid() const { return instance.valid(); }

    void setControls (int gear, float blend, int mode)
    {
        instance.control ("gear") = (float) gear;
        instance.control ("blend") = blend;
        instance.control ("mode") = (float) mode;
    }

    torture::RunCount run (uint32_t frames, double bpm)
    {
        instance.prepareRun ({ inL.data(), inR.data() }, { outL.data(), outR.data() }, bpm);

        testsupport::ScopedAudioThreadCounter counter;
        instance.run (frames);
        return { counter.allocations(), counter.frees(), counter.locks() };
    }

    std::vector<float> inL, inR, outL, outR;

private:
    lv2host::UridMap urids;
    lv2host::Instance instance;
};

class Lv2Torture : public ::testing::Test
{
protected:
    lv2host::World world { CORVANE_LV2_FOLDER };
};
} // namespace

TEST_F (Lv2Torture, BlocksGrowingWithinTheBoundAllocateNothing)
{
    torture::expectGrowingBlocksAllocateNothing<Lv2TortureHost> (world);
}

TEST_F (Lv2Torture, RunTakesNoLockWhileItsControlsStayPut)
{
    torture::expectNoLockWhileControlsStayPut<Lv2TortureHost> (world);
}

TEST_F (Lv2Torture, RandomBlocksAndControlsAllocateNothingAndStayFinite)
{
    torture::expectRandomBlocksAllocateNothingAndStayFinite<Lv2TortureHost> (world);
}

// Not-a-number, infinities and denormals: the echoes take them as silence.
TEST_F (Lv2Torture, NonFiniteAndDenormalBurstsLeaveTheOutputFiniteAndRecover)
{
    for (const auto& burst : torture::nonFiniteAndDenormalBursts())
        torture::expectBurstRecovers<Lv2TortureHost> (burst, torture::nonFiniteRecoverySeconds, world);
}

// Finite but enormous input (a broken converter, a mis-scaled file).
TEST_F (Lv2Torture, HugeFiniteBurstsLeaveTheOutputFiniteAndRecover)
{
    for (const auto& burst : torture::hugeFiniteBursts())
        torture::expectBurstRecovers<Lv2TortureHost> (burst, torture::hugeRecoverySeconds, world);
}
