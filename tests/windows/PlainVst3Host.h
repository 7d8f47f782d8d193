#pragma once

// A VST3 host reduced to what plug-in scanners and sandboxing hosts do with a module: load it,
// make its component and edit controller through the factory, maybe play a few blocks or open
// the editor in a window of the host's, release everything and free the module, over and over in
// one process. It uses the module's interfaces directly (LoadLibraryW, GetProcAddress and the
// interfaces' virtual tables), not a plug-in framework of its own, so that nothing of the host's
// side outlives a round or stands between the module and the system.

#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plainhost
{
/** What the process holds of the system: the pages it has in memory, the memory it has committed,
    and the first handle value it has free (a process that keeps handles open climbs). */
struct Footprint
{
    double workingSetKB = 0.0;
    double committedKB = 0.0;
    std::uintptr_t nextHandle = 0;
};

Footprint footprint();

/** How many thread-local storage indexes the process has left (all taken and given back at once). */
int freeTlsIndexes();

/** The value of a handle opened now (and closed at once). */
std::uintptr_t nextFreeHandle();

/** Handles the thread's pending window messages and timers for about `milliseconds`. */
void pumpMessages (int milliseconds);

/** The loaded module: LoadLibraryW, then InitDll as Windows hosts call it; the destructor calls
    ExitDll and FreeLibrary. */
class Module
{
public:
    explicit Module (const std::wstring& path);
    ~Module();

    bool loaded() const { return factory != nullptr; }
    HMODULE handle() const { return library; }

    /** Makes an instance of the module's first class of `category`; null when it cannot. */
    Steinberg::FUnknown* create (const char* category, const Steinberg::TUID iid) const;

    /** The class id of the module's first class of `category`; false when it has none. */
    bool classId (const char* category, Steinberg::TUID result) const;

private:
    HMODULE library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;

    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;
};

/** The libraries loaded into the process since this was made, held loaded from `hold()` on until
    it is destroyed, as a host has the system's libraries loaded. Otherwise each round loads and
    frees the two dozen system libraries the module brings (most of a round's time under Wine),
    and Wine keeps about 13 handles of each such round: its own, not the module's. */
class HeldLibraries
{
public:
    HeldLibraries();
    ~HeldLibraries();

    /** Holds every library loaded since this was made except `except`. */
    void hold (HMODULE except);

private:
    std::vector<HMODULE> before, held;

    HeldLibraries (const HeldLibraries&) = delete;
    HeldLibraries& operator= (const HeldLibraries&) = delete;
};

/** One plug-in instance as a host makes it: the component and its edit controller, initialised and
    connected to each other; the destructor disconnects, terminates and releases both. */
class Instance
{
public:
    explicit Instance (const Module& module);
    ~Instance();

    bool ready() const { return component != nullptr && controller != nullptr; }

    /** Activates the component for stereo at 48 kHz, runs `blocks` blocks of 512 samples of an
        impulse through process() and deactivates it. False when any step fails. */
    bool play (int blocks);

    /** Opens the controller's editor in `parent` (a window of the host's); null when it will not. */
    Steinberg::IPlugView* openEditor (HWND parent);

private:
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;
};

/** A plain top-level window of the host's, shown, for an editor to sit in. */
class HostWindow
{
public:
    HostWindow();
    ~HostWindow();

    HWND handle() const { return window; }

private:
    HWND window = nullptr;

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;
};

/** Closes an editor as a host does: removed(), then release(). */
void closeEditor (Steinberg::IPlugView* view);
} // namespace plainhost
