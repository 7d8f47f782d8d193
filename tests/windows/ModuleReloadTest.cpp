// The VST3 module loaded and freed many times in one process, as plug-in scanners, sandboxes and
// hosts that reload plug-ins do: every round must work, and what the process holds of the system
// (thread-local storage indexes, memory, handles) must not climb from round to round.

#include "PlainVst3Host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace plainhost;

namespace
{
/** When, in a round with an editor, the host closes it. */
enum class Editor
{
    none,
    closedFirst,          // the editor is closed, then the instance is released
    closedAfterInstance,  // the instance is released while its editor is still open
};

struct Round
{
    const char* what;
    int instances;   // alive at once
    int blocks;      // played by each instance (0: none)
    Editor editor;
    int rounds;
    int warmUp;      // rounds before the footprint is first taken
};

void PrintTo (const Round& round, std::ostream* os) { *os << round.what; }

std::wstring vst3Module()
{
    const std::string bundle = CORVANE_VST3_BUNDLE;
    return std::wstring (bundle.begin(), bundle.end()) + L"\\Contents\\x86_64-win\\Corvane.vst3";
}

/** Loads the module, does with it what `round` says and frees it; `held`, when given, holds the
    libraries the round brought in while the module is still loaded. Empty when every step worked,
    otherwise the step that failed. */
std::string runRound (const Round& round, HWND parent, HeldLibraries* held)
{
    Module module (vst3Module());
    if (! module.loaded())
        return "the module did not load";

    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < round.instances; ++i)
    {
        instances.push_back (std::make_unique<Instance> (module));
        if (! instances.back()->ready())
            return "no component and controller";
    }

    for (auto& instance : instances)
        if (round.blocks > 0 && ! instance->play (round.blocks))
            return "playing failed";

    Steinberg::IPlugView* view = nullptr;
    if (round.editor != Editor::none)
    {
        view = instances.front()->openEditor (parent);
        if (view == nullptr)
            return "no editor";
        pumpMessages (100); // it paints, its timers run
    }

    if (held != nullptr)
        held->hold (module.handle());

    if (round.editor == Editor::closedFirst)
        closeEditor (view);

    instances.clear();

    if (round.editor == Editor::closedAfterInstance)
        closeEditor (view);

    return {};
}

class ModuleReload : public ::testing::TestWithParam<Round>
{
protected:
    void run()
    {
        const auto& round = GetParam();
        std::unique_ptr<HostWindow> window;
        if (round.editor != Editor::none)
        {
            window = std::make_unique<HostWindow>();
            ASSERT_NE (window->handle(), nullptr);
        }

        // The first round brings in the system's libraries, which stay, as in any host.
        HeldLibraries held;
        ASSERT_EQ (runRound (round, window != nullptr ? window->handle() : nullptr, &held), "");

        const auto tlsBefore = freeTlsIndexes();
        Footprint warm;

        for (int i = 0; i < round.rounds; ++i)
        {
            if (i == round.warmUp)
                warm = footprint();

            const auto failed = runRound (round, window != nullptr ? window->handle() : nullptr, nullptr);
            ASSERT_EQ (failed, "") << "round " << i + 1;

            // Whatever the module left to run (a timer, a message for one of its windows) would
            // come now, into code that is gone.
            if (window != nullptr)
                pumpMessages (20);

            // A process that runs out of what a round keeps ends without a word: say how far it got.
            if ((i + 1) % 250 == 0)
            {
                const auto now = footprint();
                std::printf ("round %d: working set %.0f KB, committed %.0f KB, free TLS indexes %d, next handle %#llx\n",
                             i + 1, now.workingSetKB, now.committedKB, freeTlsIndexes(),
                             (unsigned long long) now.nextHandle);
                std::fflush (stdout);
            }
        }

        const auto end = footprint();
        const auto measured = (double) (round.rounds - round.warmUp);
        const auto workingSet = (end.workingSetKB - warm.workingSetKB) / measured;
        const auto committed = (end.committedKB - warm.committedKB) / measured;
        std::printf ("%s: %d rounds; per round after %d: working set %+.2f KB, committed %+.2f KB\n",
                     round.what, round.rounds, round.warmUp, workingSet, committed);

        // Each loaded copy takes its thread-local storage index and gives it back when freed.
        EXPECT_EQ (freeTlsIndexes(), tlsBefore);
        // Nor does it keep handles open (events, threads).
        EXPECT_EQ (end.nextHandle, warm.nextHandle);

        // A round that kept only what a copy of the module's runtime takes when it starts (the
        // C++ runtime's emergency exception pool alone is 73 KB) would climb megabytes over the
        // rounds. What is left is a few hundred bytes a round, and a few steps of the heap and of
        // the system's code first run in later rounds.
        const auto allowedKB = 2.0 * measured + 512.0;
        EXPECT_LT (end.workingSetKB - warm.workingSetKB, allowedKB);
        EXPECT_LT (end.committedKB - warm.committedKB, allowedKB);
    }
};

TEST_P (ModuleReload, EveryRoundWorksAndLeavesNothingBehind) { run(); }

INSTANTIATE_TEST_SUITE_P (Rounds, ModuleReload, ::testing::Values (
    Round { "scanner: a component and a controller", 1, 0, Editor::none, 1500, 100 },
    Round { "host: two instances alive, both played", 2, 4, Editor::none, 300, 50 }));

// The same with an editor on the display.
class ModuleReloadOnDesktop : public ModuleReload {};

TEST_P (ModuleReloadOnDesktop, EveryRoundWorksAndLeavesNothingBehind) { run(); }

INSTANTIATE_TEST_SUITE_P (Rounds, ModuleReloadOnDesktop, ::testing::Values (
    Round { "editor closed, then the instance released", 1, 4, Editor::closedFirst, 40, 10 },
    Round { "instance released while its editor is open", 1, 4, Editor::closedAfterInstance, 40, 10 },
    Round { "editor open on the first of two instances", 2, 4, Editor::closedFirst, 40, 10 }));
} // namespace
