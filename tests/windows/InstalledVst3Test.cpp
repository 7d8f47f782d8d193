#include <gtest/gtest.h>

#include "HostedPlugins.h"

#include <windows.h>

// Run by the installer's test in a process of its own, once the installer has run: the plug-in
// module stays loaded for the rest of a process, and the uninstaller must be free to remove it.
TEST (InstalledVst3, DISABLED_LoadsFromTheFolderWindowsHostsSearch)
{
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("CommonProgramFiles", {})).getChildFile ("VST3");
    auto plugin = hosted::loadVst3 (folder);
    ASSERT_NE (plugin, nullptr) << "no Corvane.vst3 in " << folder.getFullPathName();
    EXPECT_EQ (plugin->getPluginDescription().name, "Corvane");

    const auto installed = hosted::vst3Binary (folder.getChildFile ("Corvane.vst3"));
    EXPECT_NE (GetModuleHandleW (installed.getFullPathName().toWideCharPointer()), nullptr)
        << "the plug-in was not loaded from " << installed.getFullPathName();

    // It plays: gear 1's slap of an impulse.
    auto* gear = hosted::parameterNamed (*plugin, "Gear");
    ASSERT_NE (gear, nullptr);
    const auto out = hosted::play (*plugin, 16384, 4800, [gear] { hosted::setChoice (*gear, 1, 7); });
    EXPECT_GT (std::abs (out[0][4800 + 5280 + 20]) + std::abs (out[0][4800 + 5280 + 40]), 0.0f);
}
