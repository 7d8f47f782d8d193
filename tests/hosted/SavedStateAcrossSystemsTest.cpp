// A project moves between a producer's machines: the state chunk the VST3 writes on Linux and the
// one it writes on Windows each restore the same settings on either system. The chunks are kept
// in fixtures/ as each system's build wrote them for gear 4, heater 35.5 and Send.

#include <gtest/gtest.h>

#include "HostedPlugins.h"

namespace
{
using namespace hosted;

juce::File fixture (const juce::String& system)
{
    return juce::File (CORVANE_STATE_FIXTURES).getChildFile ("vst3-state-" + system + ".bin");
}

const char* const thisSystem =
   #if JUCE_WINDOWS
    "windows";
   #else
    "linux";
   #endif
} // namespace

TEST (SavedStateAcrossSystems, EachSystemsChunkRestoresItsSettings)
{
    for (const auto* system : { "linux", "windows" })
    {
        SCOPED_TRACE (system);
        juce::MemoryBlock chunk;
        ASSERT_TRUE (fixture (system).loadFileAsData (chunk));

        auto plugin = loadVst3();
        ASSERT_NE (plugin, nullptr);
        setComponentChunk (*plugin, chunk);
        play (*plugin, blockSize);

        EXPECT_EQ (parameterNamed (*plugin, "Gear")->getCurrentValueAsText(), "4");
        EXPECT_EQ (parameterNamed (*plugin, "Blend")->getCurrentValueAsText(), "35.5");
        EXPECT_EQ (parameterNamed (*plugin, "Insert or send")->getCurrentValueAsText(), "Send");
    }
}

// The fixture of this system is what its build writes today: a change to the chunk shows here
// (and the fixtures are then written again, on each system, for the test above).
TEST (SavedStateAcrossSystems, ThisSystemWritesItsFixture)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    play (*plugin, blockSize, -1, [&plugin]
    {
        setChoice (*parameterNamed (*plugin, "Gear"), 4, 7);
        setChoice (*parameterNamed (*plugin, "Insert or send"), 1, 2);
        parameterNamed (*plugin, "Blend")->setValueNotifyingHost (0.355f);
    });

    const auto written = componentChunk (*plugin);
    ASSERT_GT (written.getSize(), 0u);

    juce::MemoryBlock kept;
    fixture (thisSystem).loadFileAsData (kept);
    if (written != kept)
    {
        const auto now = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (fixture (thisSystem).getFileName());
        now.replaceWithData (written.getData(), written.getSize());
        ADD_FAILURE() << "the chunk differs from " << fixture (thisSystem).getFullPathName()
                      << "; this build's chunk is in " << now.getFullPathName();
    }
}
