#pragma once

#include <juce_core/juce_core.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <array>
#include <map>
#include <vector>

/** The built VST3 driven through its own interfaces, with none of the framework's hosting in
    between: the module opened, its component made from the factory, and IComponent and
    IAudioProcessor called as a host calls them, from whatever threads the test chooses. */
namespace hosted
{
/** Parameter changes for one process() call: one point per parameter, at the block's start.
    Fixed storage, so that handing them to the plug-in allocates nothing on the host's side. */
class ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    void clear() { count = 0; }
    void add (Steinberg::Vst::ParamID id, double normalised);

    Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32&) override { return nullptr; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Steinberg::Vst::ParamID id = 0;
        double value = 0.0;

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, double& v) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, double, Steinberg::int32&) override { return Steinberg::kResultFalse; }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };

    std::array<Queue, 8> queues;
    Steinberg::int32 count = 0;
};

/** One instance of the plug-in's component, stereo in and out. */
class Vst3Processor
{
public:
    /** Opens the module of the bundle (already open: one more user) and makes a component. */
    explicit Vst3Processor (const juce::File& bundle);
    ~Vst3Processor();

    bool valid() const { return processor != nullptr; }

    /** The parameter ids by parameter title, from the plug-in's own edit controller. */
    const std::map<juce::String, Steinberg::Vst::ParamID>& parameterIds() const { return ids; }

    Steinberg::tresult setupProcessing (double sampleRate, int maxBlock);
    Steinberg::tresult setActive (bool active);
    Steinberg::tresult setProcessing (bool processing);

    /** Stereo in and out again, and both audio buses enabled: what a host does when it sets the
        buses up anew. */
    Steinberg::tresult arrangeStereoBuses();

    /** How a block carries the tempo: in its process context, in a context that says it has
        none, or with no context at all. */
    enum class Tempo { sent, notValid, noContext };

    /** One process() call over stereo buffers of at least `frames` samples, `changes` may be null.
        The host's side (queues, context) allocates nothing. */
    Steinberg::tresult process (const float* const* inputs, float* const* outputs, int frames,
                                ParameterChanges* changes, double bpm, Tempo tempo = Tempo::sent);

private:
    juce::DynamicLibrary module;
    bool entered = false;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    std::map<juce::String, Steinberg::Vst::ParamID> ids;
    Steinberg::Vst::ProcessContext context {};
    ParameterChanges outputChanges; // offers no room: the plug-in's changes are not taken
    std::array<float*, 2> inputPointers {}, outputPointers {};
    double rate = 48000.0;
};
} // namespace hosted
