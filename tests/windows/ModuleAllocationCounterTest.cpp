#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "HostedPlugins.h"

using namespace hosted;

// The allocation test of process() is only worth something if the counter sees what the plug-in's
// module allocates: saving the state builds its XML inside the module.
TEST (ModuleAllocationCounter, SeesWhatThePluginsModuleAllocates)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);

    juce::MemoryBlock state;
    testsupport::ScopedAllocationCounter counter;
    plugin->getStateInformation (state);
    EXPECT_GT (counter.count(), 0u);
}
