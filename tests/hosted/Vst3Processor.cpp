#include "Vst3Processor.h"

#include "PluginLoader.h"

#include <cstring>

namespace hosted
{
using namespace Steinberg;

void ParameterChanges::add (Vst::ParamID id, double normalised)
{
    if (count < (int32) queues.size())
    {
        queues[(size_t) count].id = id;
        queues[(size_t) count].value = normalised;
        ++count;
    }
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < count ? &queues[(size_t) index] : nullptr;
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID iid, void** obj)
{
    const auto match = FUnknownPrivate::iidEqual (iid, Vst::IParameterChanges::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid);
    *obj = match ? this : nullptr;
    return match ? kResultOk : kNoInterface;
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint (int32 index, int32& offset, double& v)
{
    if (index != 0)
        return kResultFalse;

    offset = 0;
    v = value;
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::queryInterface (const TUID iid, void** obj)
{
    const auto match = FUnknownPrivate::iidEqual (iid, Vst::IParamValueQueue::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid);
    *obj = match ? this : nullptr;
    return match ? kResultOk : kNoInterface;
}

namespace
{
juce::String toJuce (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) text));
}
} // namespace

Vst3Processor::Vst3Processor (const juce::File& bundle)
{
    if (! module.open (vst3Binary (bundle).getFullPathName()))
        return;

   #if JUCE_WINDOWS
    using InitDll = bool (*)();
    if (auto* init = reinterpret_cast<InitDll> (module.getFunction ("InitDll")))
        entered = init();
   #else
    using ModuleEntry = bool (*) (void*);
    if (auto* entry = reinterpret_cast<ModuleEntry> (module.getFunction ("ModuleEntry")))
        entered = entry (module.getNativeHandle());
   #endif

    using GetFactory = IPluginFactory* (PLUGIN_API*)();
    auto* getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
    if (getFactory == nullptr)
        return;

    auto* factory = getFactory();
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
            break;
        }
    }

    if (component == nullptr || component->initialize (nullptr) != kResultOk)
    {
        factory->release();
        return;
    }

    // The parameter ids, as the plug-in's own controller gives them.
    TUID controllerId;
    Vst::IEditController* controller = nullptr;
    if (component->getControllerClassId (controllerId) == kResultOk
        && factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) == kResultOk)
    {
        controller->initialize (nullptr);

        // The controller learns its parameters from the component it is connected to.
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            controllerPoint->connect (componentPoint);

            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                if (controller->getParameterInfo (i, info) == kResultOk)
                    ids[toJuce (info.title)] = info.id;
            }

            controllerPoint->disconnect (componentPoint);
        }

        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();

        controller->terminate();
        controller->release();
    }
    factory->release();

    component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);
    if (processor == nullptr)
        return;

    arrangeStereoBuses();
}

Vst3Processor::~Vst3Processor()
{
    if (processor != nullptr)
        processor->release();

    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }

    if (entered)
    {
       #if JUCE_WINDOWS
        if (auto* exit = reinterpret_cast<bool (*)()> (module.getFunction ("ExitDll")))
            exit();
       #else
        if (auto* exit = reinterpret_cast<bool (*)()> (module.getFunction ("ModuleExit")))
            exit();
       #endif
    }
}

tresult Vst3Processor::setupProcessing (double sampleRate, int maxBlock)
{
    rate = sampleRate;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
    return processor->setupProcessing (setup);
}

tresult Vst3Processor::setActive (bool active) { return component->setActive (active); }

tresult Vst3Processor::setProcessing (bool processing) { return processor->setProcessing (processing); }

tresult Vst3Processor::arrangeStereoBuses()
{
    Vst::SpeakerArrangement in = Vst::SpeakerArr::kStereo, out = Vst::SpeakerArr::kStereo;
    const auto arranged = processor->setBusArrangements (&in, 1, &out, 1);
    const auto input = component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    const auto output = component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    return arranged != kResultOk ? arranged : input != kResultOk ? input : output;
}

tresult Vst3Processor::process (const float* const* inputs, float* const* outputs, int frames,
                                ParameterChanges* changes, double bpm, Tempo tempo)
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        inputPointers[ch] = const_cast<float*> (inputs[ch]);
        outputPointers[ch] = outputs[ch];
    }

    Vst::AudioBusBuffers in {}, out {};
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = inputPointers.data();
    out.channelBuffers32 = outputPointers.data();

    context.state = Vst::ProcessContext::kPlaying | (tempo == Tempo::sent ? Vst::ProcessContext::kTempoValid : 0);
    context.sampleRate = rate;
    context.tempo = bpm;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = changes;
    data.outputParameterChanges = &outputChanges;
    data.processContext = tempo == Tempo::noContext ? nullptr : &context;

    const auto result = processor->process (data);
    context.projectTimeSamples += frames;
    return result;
}
} // namespace hosted
