#pragma once

namespace marl
{

/** Keeps the framework's windows repainting when the program runs under Wine.

    On Windows the framework hands the areas it wants repainted to the system only when the
    display's vertical blank comes round, and it learns of that through DXGI's WaitForVBlank. Wine
    only stubs that call, so a window paints once and then never again: a moved control, a host's
    automation or a restored setting would not show. Under Wine a 60 Hz timer asks every window of
    the framework to perform its pending repaints, as the vertical blank would have. On Windows
    itself, and on every other system, nothing runs.

    Each editor holds the pump while it is open; one pump serves the whole process. */
class WineRepaints
{
public:
    /** The process's pump, started on first use; null when not running under Wine. */
    static std::shared_ptr<WineRepaints> whileUnderWine();

    /** True when this Windows program runs under Wine rather than on Windows. */
    static bool runningUnderWine();

    WineRepaints();

private:
    TimedCallback timer;

    JUCE_DECLARE_NON_COPYABLE (WineRepaints)
};

} // namespace marl
