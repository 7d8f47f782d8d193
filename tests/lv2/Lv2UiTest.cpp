// The plug-in's own editor in an LV2 host: settings changed on the plug-in's side (its editor, a
// restored state) reach the host's control ports through the UI's port writes, and values the
// host set are not written back to it.

#include <gtest/gtest.h>

#include "Lv2Host.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace
{
struct PortWrite
{
    uint32_t port;
    float value;
};

/** The plug-in's UI, created as a host creates it: with instance access, in a window of the host's. */
class HostedUi
{
public:
    HostedUi (const lv2host::World& world, lv2host::UridMap& urids, LV2_Handle instance, Display* display)
    {
        const auto* plugin = world.plugin();
        auto* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_library_uri (plugin)), nullptr);
        library = dlopen (path, RTLD_NOW);
        lilv_free (path);
        if (library == nullptr)
            return;

        auto* uiDescriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
        descriptor = uiDescriptor != nullptr ? uiDescriptor (0) : nullptr;
        if (descriptor == nullptr)
            return;

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
        XFlush (display);

        const LV2_Feature map { LV2_URID__map, urids.feature() };
        const LV2_Feature access { LV2_INSTANCE_ACCESS_URI, instance };
        const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (window) };
        const LV2_Feature idle { LV2_UI__idleInterface, nullptr };
        const LV2_Feature* features[] { &map, &access, &parent, &idle, nullptr };

        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate (descriptor, lv2host::pluginUri, "", &HostedUi::write, this, &widget, features);
        if (ui != nullptr)
            idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    }

    ~HostedUi()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);
    }

    bool valid() const { return ui != nullptr && idleInterface != nullptr; }

    void portEvent (uint32_t port, float value) { descriptor->port_event (ui, port, sizeof (float), 0, &value); }

    /** Gives the UI its idle calls for a while, as a host's UI loop does. */
    void idleFor (std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
        {
            idleInterface->idle (ui);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    std::vector<PortWrite> writes;

private:
    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof (float))
            static_cast<HostedUi*> (controller)->writes.push_back ({ port, *static_cast<const float*> (buffer) });
    }

    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    Window window = 0;
};

std::vector<float> writesTo (const std::vector<PortWrite>& writes, uint32_t port)
{
    std::vector<float> values;
    for (const auto& w : writes)
        if (w.port == port)
            values.push_back (w.value);
    return values;
}
} // namespace

TEST (Lv2Ui, SettingsChangedByThePluginMoveTheHostsPortsAndTheHostsOwnAreNotWrittenBack)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no display";

    // Like any host that embeds plug-in windows, survive the X errors a plug-in's toolkit may
    // provoke (Xlib's default handler ends the process).
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    lv2host::World world (CORVANE_LV2_FOLDER);
    lv2host::UridMap urids;
    lv2host::Instance instance (world, urids, 48000.0, 512);
    ASSERT_TRUE (instance.valid());

    std::vector<float> left (512), right (512);
    const auto gearPort = instance.portIndex ("gear");

    // A state saved in gear 5, then the host moves the port back to N.
    instance.control ("gear") = 5.0f;
    instance.process (left, right, 512);
    const auto savedInFive = instance.save();
    instance.control ("gear") = 0.0f;
    instance.process (left, right, 512);

    {
        HostedUi ui (world, urids, instance.handle(), display);
        ASSERT_TRUE (ui.valid());
        ui.portEvent (gearPort, 0.0f);
        ui.idleFor (std::chrono::milliseconds (300));
        EXPECT_TRUE (writesTo (ui.writes, gearPort).empty()) << "the port already shows the gear in use";

        // The plug-in changes its own gear: the UI tells the host, which moves the port.
        instance.restore (savedInFive);
        ui.idleFor (std::chrono::milliseconds (500));
        EXPECT_EQ (writesTo (ui.writes, gearPort), std::vector<float> { 5.0f });

        // The host moves the port itself: the plug-in follows at its next block and nothing is
        // written back.
        ui.writes.clear();
        instance.control ("gear") = 2.0f;
        ui.portEvent (gearPort, 2.0f);
        instance.process (left, right, 512);
        ui.idleFor (std::chrono::milliseconds (300));
        EXPECT_TRUE (writesTo (ui.writes, gearPort).empty());
    }

    XCloseDisplay (display);
}
