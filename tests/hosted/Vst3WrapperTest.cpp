// The VST3 as a host meets it: what its process() costs on the audio thread, and how its
// parameters and program list describe themselves.

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "HostedPlugins.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>


using namespace hosted;

namespace
{
struct Step
{
    int gear;       // choice index, 0 = N
    float blend;    // normalised
    int mode;       // 0 Insert, 1 Send
    double bpm;
    int samples;
};
} // namespace

// Host automation, tempo changes and blocks of every length reach the plug-in's process() while it
// runs: none of it may allocate there. The counter sees allocations made inside the plug-in's own
// module because this test program exports its operator new and delete.
TEST (HostedVst3, ProcessAllocatesNothingAcrossAutomationTempoAndBlockLengths)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);

    TempoHead head;
    plugin->setPlayHead (&head);
    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    auto* gear = parameterNamed (*plugin, "Gear");
    auto* blend = parameterNamed (*plugin, "Blend");
    auto* mode = parameterNamed (*plugin, "Insert or send");
    ASSERT_TRUE (gear != nullptr && blend != nullptr && mode != nullptr);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (11);

    const auto run = [&] (int samples)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, samples);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
                view.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

        testsupport::ScopedAllocationCounter counter;
        plugin->processBlock (view, midi);
        return counter.count();
    };

    // The host's first blocks set up its own side; from here on every block counts.
    for (int i = 0; i < 4; ++i)
        run (blockSize);

    const Step steps[] = {
        { 3, 0.5f, 0, 120.0, 512 }, { 3, 0.8f, 0, 120.0, 64 },  { 1, 0.8f, 1, 96.0, 512 },
        { 6, 0.3f, 1, 140.0, 1 },   { 6, 0.3f, 0, 140.0, 333 }, { 0, 0.5f, 0, 140.0, 512 },
        { 5, 1.0f, 0, 72.5, 17 },   { 4, 0.0f, 1, 200.0, 512 }, { 2, 0.6f, 0, 60.0, 128 },
    };

    for (const auto& step : steps)
    {
        setChoice (*gear, step.gear, 7);
        blend->setValueNotifyingHost (step.blend);
        setChoice (*mode, step.mode, 2);
        head.bpm = step.bpm;

        // A gear change crossfades over several blocks: give each setting a few.
        for (int block = 0; block < 6; ++block)
            EXPECT_EQ (run (step.samples), 0u) << "gear " << step.gear << ", " << step.samples << " samples";
    }

    plugin->releaseResources();
}

namespace
{
using namespace Steinberg;

/** The plug-in's own edit controller, made from its module's factory and connected to the
    component the host loaded, so that its parameter and unit descriptions can be read as a
    host reads them. */
class Controller
{
public:
    explicit Controller (juce::AudioPluginInstance& plugin)
    {
        struct Visitor final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Vst::IComponent* component = nullptr;
        } visitor;
        plugin.getExtensions (visitor);

        if (visitor.component == nullptr)
            return;

        component = visitor.component;
        TUID controllerId;
        if (component->getControllerClassId (controllerId) != kResultOk)
            return;

        // The module the host loaded: opening it again only counts one more user.
        if (! module.open (vst3Binary (vst3Bundle()).getFullPathName()))
            return;

        using GetFactory = IPluginFactory* (PLUGIN_API*)();
        auto* getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
        if (getFactory == nullptr)
            return;

        auto* factory = getFactory();
        if (factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) != kResultOk)
            return;

        controller->initialize (nullptr);
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        if (componentPoint != nullptr && controllerPoint != nullptr)
            controllerPoint->connect (componentPoint);

        factory->release();
    }

    ~Controller()
    {
        if (controllerPoint != nullptr)
        {
            controllerPoint->disconnect (componentPoint);
            controllerPoint->release();
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
    }

    Vst::IEditController* get() const { return controller; }

    std::map<juce::String, Vst::ParameterInfo> parametersByTitle() const
    {
        std::map<juce::String, Vst::ParameterInfo> result;
        for (int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk)
                result[juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title))] = info;
        }
        return result;
    }

private:
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    juce::DynamicLibrary module; // closed once the destructor has released the controller
};

juce::String toJuce (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) text));
}
} // namespace

TEST (HostedVst3, ChoicesAreListsAndTheBlendShowsPercent)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    Controller controller (*plugin);
    ASSERT_NE (controller.get(), nullptr);

    const auto parameters = controller.parametersByTitle();

    struct Case
    {
        const char* title;
        bool list;
        int32 steps;
        const char* units;
    };

    const Case cases[] = {
        { "Gear", true, 6, "" },
        { "Insert or send", true, 1, "" },
        { "Blend", false, 0, "%" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto found = parameters.find (c.title);
        ASSERT_NE (found, parameters.end());
        const auto& info = found->second;
        EXPECT_EQ ((info.flags & Vst::ParameterInfo::kIsList) != 0, c.list);
        EXPECT_NE (info.flags & Vst::ParameterInfo::kCanAutomate, 0);
        EXPECT_EQ (info.stepCount, c.steps);
        EXPECT_EQ (toJuce (info.units), c.units);
    }

    // The blend's own text carries no unit: the host puts it beside the value.
    Vst::String128 text {};
    ASSERT_EQ (controller.get()->getParamStringByValue (parameters.at ("Blend").id, 0.5, text), kResultOk);
    EXPECT_EQ (toJuce (text), "50.0");
}

// Hosts that show a parameter in its own units read its range as the plain values of normalised
// 0 and 1, step through it by the step count, and take typed plain values back.
TEST (HostedVst3, ParametersHaveTheirOwnPlainRanges)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    Controller controller (*plugin);
    ASSERT_NE (controller.get(), nullptr);
    auto* edit = controller.get();

    const auto parameters = controller.parametersByTitle();

    struct Case
    {
        const char* title;
        double plainMax;
        std::vector<const char*> stepTexts; // the text at each plain step 0, 1, 2, ...
    };

    const Case cases[] = {
        { "Gear", 6.0, { "N", "1", "2", "3", "4", "5", "R" } },
        { "Insert or send", 1.0, { "Insert", "Send" } },
        { "Blend", 100.0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto found = parameters.find (c.title);
        ASSERT_NE (found, parameters.end());
        const auto id = found->second.id;

        EXPECT_DOUBLE_EQ (edit->normalizedParamToPlain (id, 0.0), 0.0);
        EXPECT_DOUBLE_EQ (edit->normalizedParamToPlain (id, 1.0), c.plainMax);

        if (c.stepTexts.empty())
            continue;

        EXPECT_EQ (found->second.stepCount, (int32) c.stepTexts.size() - 1);

        for (size_t step = 0; step < c.stepTexts.size(); ++step)
        {
            const auto normalised = edit->plainParamToNormalized (id, (double) step);
            EXPECT_DOUBLE_EQ (edit->normalizedParamToPlain (id, normalised), (double) step);

            Vst::String128 text {};
            ASSERT_EQ (edit->getParamStringByValue (id, normalised, text), kResultOk);
            EXPECT_EQ (toJuce (text), juce::String (c.stepTexts[step])) << "plain " << step;
        }
    }

    // A plain blend is the heater's value: 35.5 is 0.355 of the way, and what the plug-in shows.
    const auto blendId = parameters.at ("Blend").id;
    const auto blend = edit->plainParamToNormalized (blendId, 35.5);
    EXPECT_NEAR (blend, 0.355, 1e-6);
    Vst::String128 text {};
    ASSERT_EQ (edit->getParamStringByValue (blendId, blend, text), kResultOk);
    EXPECT_EQ (toJuce (text), "35.5");

    // A plain gear 4 is gear "4", between the steps it is the nearest one.
    const auto gearId = parameters.at ("Gear").id;
    EXPECT_DOUBLE_EQ (edit->normalizedParamToPlain (gearId, edit->plainParamToNormalized (gearId, 4.0)), 4.0);
    EXPECT_DOUBLE_EQ (edit->normalizedParamToPlain (gearId, 0.6), 4.0);
}

TEST (HostedVst3, EveryProgramHasAName)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    Controller controller (*plugin);
    ASSERT_NE (controller.get(), nullptr);

    Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (controller.get()->queryInterface (Vst::IUnitInfo::iid, (void**) &units), kResultOk);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    ASSERT_GE (list.programCount, 1);

    for (int32 program = 0; program < list.programCount; ++program)
    {
        Vst::String128 name {};
        ASSERT_EQ (units->getProgramName (list.id, program, name), kResultOk);
        EXPECT_EQ (toJuce (name), "Default");
    }

    units->release();
}

// A host restoring a project hands the component's chunk to the controller too, and checks the
// answer: the controller takes its values from the component and reports that it did.
TEST (HostedVst3, SetComponentStateReportsSuccess)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    Controller controller (*plugin);
    ASSERT_NE (controller.get(), nullptr);

    play (*plugin, blockSize, -1, [&plugin] { setChoice (*parameterNamed (*plugin, "Gear"), 5, 7); });
    const auto chunk = componentChunk (*plugin);
    ASSERT_GT (chunk.getSize(), 0u);

    auto* stream = new MemoryStream (const_cast<void*> (chunk.getData()), (TSize) chunk.getSize());
    EXPECT_EQ (controller.get()->setComponentState (stream), kResultOk);
    stream->release();
}
