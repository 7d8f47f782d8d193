// The VST3 under a careless host (TortureHost.h), driven through its own interfaces: parameter
// changes in each process() call's queues, the tempo in its process context or no context at
// all. What process() does to the heap and to locks is counted inside process() alone.

#include <gtest/gtest.h>

#include "AudioThreadCounter.h"
#include "HostedPlugins.h"
#include "TortureHost.h"
#include "Vst3Processor.h"

#include <optional>

using namespace hosted;

namespace
{
class Vst3TortureHost
{
public:
    Vst3TortureHost() : plugin (vst3Bundle())
    {
        for (auto* channel : { &inL, &inR, &outL, &outR })
            channel->assign (torture::bound, 0.0f);

        if (! plugin.valid())
            return;

        const auto& ids = plugin.parameterIds();
        for (const auto* title : { "Gear", "Blend", "Insert or send" })
            if (ids.count (title) == 0)
                return;

        gearId = ids.at ("Gear");
        blendId = ids.at ("Blend");
        modeId = ids.at ("Insert or send");

        ready = plugin.setupProcessing (torture::rate, (int) torture::bound) == Steinberg::kResultOk
             && plugin.setActive (true) == Steinberg::kResultOk;
        plugin.setProcessing (true);
    }

    ~Vst3TortureHost()
    {
        if (ready)
        {
            plugin.setProcessing (false);
            plugin.setActive (false);
        }
    }

    bool valid() const { return ready; }

    void setControls (int gear, float blend, int mode)
    {
        // A host sends what changed since the last block it played.
        const auto send = [this] (Steinberg::Vst::ParamID id, double value, std::optional<double>& last)
        {
            if (! last || *last != value)
                changes.add (id, value);
            last = value;
        };
        send (gearId, gear / 6.0, lastGear);
        send (blendId, blend / 100.0, lastBlend);
        send (modeId, (double) mode, lastMode);
    }

    torture::RunCount run (uint32_t frames, double bpm)
    {
        const float* inputs[] { inL.data(), inR.data() };
        float* outputs[] { outL.data(), outR.data() };

        // Without a tempo, the block has no process context or one that says it has no tempo, in turn.
        using Tempo = Vst3Processor::Tempo;
        const auto tempo = bpm > 0.0 ? Tempo::sent : (withoutContext = ! withoutContext) ? Tempo::noContext : Tempo::notValid;

        torture::RunCount count;
        {
            testsupport::ScopedAudioThreadCounter counter;
            plugin.process (inputs, outputs, (int) frames, &changes, bpm, tempo);
            count = { counter.allocations(), counter.frees(), counter.locks() };
        }
        changes.clear();
        return count;
    }

    std::vector<float> inL, inR, outL, outR;

private:
    Vst3Processor plugin;
    ParameterChanges changes;
    Steinberg::Vst::ParamID gearId = 0, blendId = 0, modeId = 0;
    std::optional<double> lastGear, lastBlend, lastMode;
    bool ready = false, withoutContext = false;
};
} // namespace

TEST (HostedVst3Torture, BlocksGrowingWithinTheBoundAllocateNothing)
{
    torture::expectGrowingBlocksAllocateNothing<Vst3TortureHost> ();
}

TEST (HostedVst3Torture, ProcessTakesNoLockWhileItsParametersStayPut)
{
    torture::expectNoLockWhileControlsStayPut<Vst3TortureHost> ();
}

TEST (HostedVst3Torture, RandomBlocksAndParametersAllocateNothingAndStayFinite)
{
    torture::expectRandomBlocksAllocateNothingAndStayFinite<Vst3TortureHost> ();
}

// Not-a-number, infinities and denormals: the echoes take them as silence.
TEST (HostedVst3Torture, NonFiniteAndDenormalBurstsLeaveTheOutputFiniteAndRecover)
{
    for (const auto& burst : torture::nonFiniteAndDenormalBursts())
        torture::expectBurstRecovers<Vst3TortureHost> (burst, torture::nonFiniteRecoverySeconds);
}

// Finite but enormous input (a broken converter, a mis-scaled file).
TEST (HostedVst3Torture, HugeFiniteBurstsLeaveTheOutputFiniteAndRecover)
{
    for (const auto& burst : torture::hugeFiniteBursts())
        torture::expectBurstRecovers<Vst3TortureHost> (burst, torture::hugeRecoverySeconds);
}
