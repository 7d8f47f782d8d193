#include "PlainVst3Host.h"

#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Steinberg;

namespace plainhost
{
Footprint footprint()
{
    PROCESS_MEMORY_COUNTERS_EX counters {};
    counters.cb = sizeof (counters);
    K32GetProcessMemoryInfo (GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*> (&counters), sizeof (counters));

    return { (double) counters.WorkingSetSize / 1024.0, (double) counters.PagefileUsage / 1024.0, nextFreeHandle() };
}

std::uintptr_t nextFreeHandle()
{
    const auto event = CreateEventW (nullptr, TRUE, FALSE, nullptr);
    if (event != nullptr)
        CloseHandle (event);
    return reinterpret_cast<std::uintptr_t> (event);
}

int freeTlsIndexes()
{
    std::vector<DWORD> taken;
    for (auto index = TlsAlloc(); index != TLS_OUT_OF_INDEXES; index = TlsAlloc())
        taken.push_back (index);

    for (auto index : taken)
        TlsFree (index);

    return (int) taken.size();
}

void pumpMessages (int milliseconds)
{
    const auto end = GetTickCount64() + (ULONGLONG) milliseconds;

    do
    {
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        MsgWaitForMultipleObjects (0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    while (GetTickCount64() < end);
}

//==============================================================================
Module::Module (const std::wstring& path)
{
    library = LoadLibraryW (path.c_str());
    if (library == nullptr)
        return;

    using InitDll = bool (*)();
    using GetFactory = IPluginFactory* (PLUGIN_API*)();

    if (auto* init = reinterpret_cast<InitDll> (reinterpret_cast<void*> (GetProcAddress (library, "InitDll"))))
        if (! init())
            return;

    if (auto* get = reinterpret_cast<GetFactory> (reinterpret_cast<void*> (GetProcAddress (library, "GetPluginFactory"))))
        factory = get();
}

Module::~Module()
{
    if (factory != nullptr)
        factory->release();

    if (library == nullptr)
        return;

    using ExitDll = bool (*)();
    if (auto* exit = reinterpret_cast<ExitDll> (reinterpret_cast<void*> (GetProcAddress (library, "ExitDll"))))
        exit();

    FreeLibrary (library);
}

bool Module::classId (const char* category, TUID result) const
{
    for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
        {
            std::memcpy (result, info.cid, sizeof (TUID));
            return true;
        }
    }

    return false;
}

FUnknown* Module::create (const char* category, const TUID iid) const
{
    TUID cid;
    void* object = nullptr;

    if (! classId (category, cid) || factory->createInstance (cid, iid, &object) != kResultOk)
        return nullptr;

    return static_cast<FUnknown*> (object);
}

//==============================================================================
namespace
{
std::vector<HMODULE> loadedModules()
{
    std::vector<HMODULE> modules (1024);
    DWORD bytes = 0;
    if (! K32EnumProcessModules (GetCurrentProcess(), modules.data(), (DWORD) (modules.size() * sizeof (HMODULE)), &bytes))
        return {};
    modules.resize (std::min (modules.size(), (size_t) bytes / sizeof (HMODULE)));
    return modules;
}
} // namespace

HeldLibraries::HeldLibraries() : before (loadedModules()) {}

HeldLibraries::~HeldLibraries()
{
    for (auto library : held)
        FreeLibrary (library);
}

void HeldLibraries::hold (HMODULE except)
{
    for (auto library : loadedModules())
    {
        if (library == except || std::find (before.begin(), before.end(), library) != before.end()
            || std::find (held.begin(), held.end(), library) != held.end())
            continue;

        wchar_t path[MAX_PATH] {};
        if (GetModuleFileNameW (library, path, MAX_PATH) > 0)
            if (auto again = LoadLibraryW (path))
                held.push_back (again);
    }
}

//==============================================================================
Instance::Instance (const Module& module)
{
    component = static_cast<Vst::IComponent*> (module.create (kVstAudioEffectClass, Vst::IComponent_iid));
    if (component == nullptr || component->initialize (nullptr) != kResultOk)
        return;

    component->queryInterface (Vst::IAudioProcessor_iid, (void**) &processor);

    controller = static_cast<Vst::IEditController*> (module.create (kVstComponentControllerClass, Vst::IEditController_iid));
    if (controller == nullptr)
        return;

    if (controller->initialize (nullptr) != kResultOk)
    {
        controller->release();
        controller = nullptr;
        return;
    }

    component->queryInterface (Vst::IConnectionPoint_iid, (void**) &componentPoint);
    controller->queryInterface (Vst::IConnectionPoint_iid, (void**) &controllerPoint);
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }
}

Instance::~Instance()
{
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }
    if (componentPoint != nullptr)
        componentPoint->release();
    if (controllerPoint != nullptr)
        controllerPoint->release();

    if (controller != nullptr)
    {
        controller->terminate();
        controller->release();
    }
    if (processor != nullptr)
        processor->release();
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
}

bool Instance::play (int blocks)
{
    constexpr int32 blockSize = 512;

    if (processor == nullptr)
        return false;

    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    processor->setBusArrangements (&stereo, 1, &stereo, 1);

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
    if (processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
        return false;

    processor->setProcessing (true);

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    float* channels[] { left.data(), right.data() };
    Vst::AudioBusBuffers input, output;
    input.numChannels = output.numChannels = 2;
    input.channelBuffers32 = output.channelBuffers32 = channels;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;

    auto ok = true;
    for (int block = 0; block < blocks; ++block)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        if (block == 0)
            left[0] = right[0] = 1.0f;

        ok = processor->process (data) == kResultOk && ok;
    }

    processor->setProcessing (false);
    return component->setActive (false) == kResultOk && ok;
}

IPlugView* Instance::openEditor (HWND parent)
{
    if (controller == nullptr)
        return nullptr;

    auto* view = controller->createView (Vst::ViewType::kEditor);
    if (view == nullptr)
        return nullptr;

    if (view->isPlatformTypeSupported (kPlatformTypeHWND) != kResultTrue
        || view->attached (parent, kPlatformTypeHWND) != kResultOk)
    {
        view->release();
        return nullptr;
    }

    return view;
}

void closeEditor (IPlugView* view)
{
    if (view == nullptr)
        return;

    view->removed();
    view->release();
}

//==============================================================================
namespace
{
const wchar_t* const windowClass = L"PlainVst3HostWindow";

ATOM registerWindowClass()
{
    WNDCLASSEXW wc {};
    wc.cbSize = sizeof (wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW (nullptr);
    wc.lpszClassName = windowClass;
    return RegisterClassExW (&wc);
}
} // namespace

HostWindow::HostWindow()
{
    static const auto registered = registerWindowClass();
    (void) registered;

    window = CreateWindowExW (0, windowClass, L"Plain VST3 host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              40, 40, 800, 600, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    if (window != nullptr)
        ShowWindow (window, SW_SHOWNORMAL);
}

HostWindow::~HostWindow()
{
    if (window != nullptr)
        DestroyWindow (window);
}
} // namespace plainhost
