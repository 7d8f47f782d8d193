// Fuzz targets for the state the built plug-ins take from a host, through the framework's own
// hosting: the VST3's IComponent::setState and IEditController::setComponentState (with the
// wrapper's private-data trailer), and the LV2's state restore (the base64 state string).
//
//   corvane_module_state_fuzz [--target vst3|lv2] [--runs N] [--seed S]

#include "FuzzRun.h"
#include "HostedPlugins.h"

#include <cmath>
#include <cstdlib>

namespace
{
using fuzz::Blob;

Blob toBlob (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const char*> (block.getData());
    return { data, data + block.getSize() };
}

/** Every parameter has a finite value in 0..1 and a text the plug-in can give. */
bool parametersAreSound (juce::AudioPluginInstance& plugin)
{
    for (auto* p : plugin.getParameters())
    {
        const auto value = p->getValue();
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            return false;
        p->getCurrentValueAsText();
    }
    return true;
}

void setUp (juce::AudioPluginInstance& plugin)
{
    hosted::setChoice (*hosted::parameterNamed (plugin, "Gear"), 3, 7);
    hosted::parameterNamed (plugin, "Blend")->setValueNotifyingHost (0.7f);
}

/** The wrapper's private data (a value tree) in the trailer it puts behind the plug-in's state. */
Blob withPrivateData (const Blob& state, const Blob& privateData)
{
    juce::MemoryOutputStream out;
    out.write (state.data(), state.size());
    out.writeInt64 (0);
    out.write (privateData.data(), privateData.size());
    out.writeInt64 ((juce::int64) privateData.size());
    out << "JUCEPrivateData";
    return toBlob (out.getMemoryBlock());
}

/** A value tree nested `levels` deep, in ValueTree::writeToStream's form. */
Blob deepValueTree (int levels)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < levels; ++i)
    {
        out.writeString ("a");
        out.writeCompressedInt (0); // properties
        out.writeCompressedInt (1); // children
    }
    out.writeString ("a");
    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
    return toBlob (out.getMemoryBlock());
}

/** A value tree that announces more children and property bytes than anything could hold. */
Blob hugeValueTree()
{
    juce::MemoryOutputStream out;
    out.writeString ("JUCEPrivateData");
    out.writeCompressedInt (1);
    out.writeString ("Bypass");
    out.writeCompressedInt (0x7fffffff); // the value's size
    out.writeByte (5);                    // a string
    out.writeCompressedInt (0x7fffffff); // children
    return toBlob (out.getMemoryBlock());
}

std::vector<Blob> vst3Seeds (juce::AudioPluginInstance& plugin)
{
    setUp (plugin);
    const auto saved = toBlob (hosted::componentChunk (plugin));

    std::vector<Blob> seeds { saved };
    for (auto& c : hostile::packedStates())
    {
        seeds.push_back (c.data);
        seeds.push_back (withPrivateData (c.data, {}));
    }

    const auto state = hostile::packedStates().back().data;
    seeds.push_back (withPrivateData (state, deepValueTree (100000)));
    seeds.push_back (withPrivateData (state, hugeValueTree()));
    return seeds;
}

/** JUCE's LV2 host keeps a plug-in's state as a lilv state in Turtle: the string the plug-in
    stored is one literal in it. Each input becomes that literal. */
class Lv2State
{
public:
    explicit Lv2State (juce::AudioPluginInstance& plugin)
    {
        // The settings reach an LV2 plug-in through its ports when it next runs.
        hosted::play (plugin, hosted::blockSize, -1, [&plugin] { setUp (plugin); });
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        turtle = block.toString();

        const auto key = juce::String ("<https://mirrowen.audio/plugins/corvane:StateString>");
        const auto at = turtle.indexOf (key);
        literalStart = turtle.indexOfChar (at, '"') + 1;
        literalEnd = turtle.indexOfChar (literalStart, '"');
        stored = turtle.substring (literalStart, literalEnd).toStdString();
    }

    bool valid() const { return literalStart > 0 && literalEnd > literalStart; }

    /** The host's state with `text` as the plug-in's string, escaped as Turtle writes it. The
        host's Turtle reader takes time that grows with the square of a literal's length, so only
        the first 8 kB of an input are used: long states are the processor target's. */
    juce::MemoryBlock with (const Blob& text) const
    {
        juce::String literal;
        for (const auto byte : Blob (text.begin(), text.begin() + (std::ptrdiff_t) std::min<size_t> (text.size(), 8192)))
        {
            const auto c = (unsigned char) byte;
            if (c == '"' || c == '\\')
                literal << '\\' << (juce::juce_wchar) c;
            else if (c < 0x20 || c >= 0x7f)
                literal << "\\u00" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
            else
                literal << (juce::juce_wchar) c;
        }

        const auto state = turtle.substring (0, literalStart) + literal + turtle.substring (literalEnd);
        return { state.toRawUTF8(), state.getNumBytesAsUTF8() + 1 };
    }

    std::vector<Blob> seeds() const
    {
        std::vector<Blob> seeds { fuzz::toBlob (stored), fuzz::toBlob ("-1.AAAA"), fuzz::toBlob ("-2147483648.AAAA"),
                                  fuzz::toBlob ("4294967295.AAAA") };
        for (const auto& c : hostile::packedStates())
            if (c.data.size() < 1000)
                seeds.push_back (fuzz::toBlob (juce::MemoryBlock (c.data.data(), c.data.size()).toBase64Encoding().toStdString()));
        return seeds;
    }

private:
    juce::String turtle;
    int literalStart = 0, literalEnd = 0;
    std::string stored;
};
} // namespace

int main (int argc, char** argv)
{
    // The LV2 host always scans ~/.lv2 first: an empty home keeps the built bundle the one in use.
    auto home = juce::File::createTempFile ("corvane-fuzz-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        auto vst3 = hosted::loadVst3();
        auto lv2 = hosted::loadLv2();

        if (vst3 == nullptr || lv2 == nullptr)
        {
            std::printf ("the built VST3 or LV2 does not load\n");
        }
        else
        {
            const Lv2State lv2State (*lv2);

            const std::vector<fuzz::Target> targets = {
                { "vst3", [&] { return vst3Seeds (*vst3); },
                  [&] (const Blob& input)
                  {
                      hosted::setComponentChunk (*vst3, juce::MemoryBlock (input.data(), input.size()));
                      return parametersAreSound (*vst3);
                  } },
                { "lv2", [&] { return lv2State.seeds(); },
                  [&] (const Blob& input)
                  {
                      const auto state = lv2State.with (input);
                      lv2->setStateInformation (state.getData(), (int) state.getSize());
                      return parametersAreSound (*lv2);
                  } },
            };

            // The inputs reach the plug-in: a saved state, restored through each way in, brings
            // back its gear.
            const auto restoresGearThree = [] (juce::AudioPluginInstance& plugin, const std::function<void()>& restore)
            {
                hosted::setChoice (*hosted::parameterNamed (plugin, "Gear"), 0, 7);
                restore();
                return hosted::parameterNamed (plugin, "Gear")->getCurrentValueAsText() == "3";
            };
            const auto vst3Saved = vst3Seeds (*vst3).front();
            const auto lv2Saved = lv2State.seeds().front();

            if (! lv2State.valid()
                || ! restoresGearThree (*vst3, [&] { targets[0].run (vst3Saved); })
                || ! restoresGearThree (*lv2, [&] { targets[1].run (lv2Saved); }))
                std::printf ("a saved state does not reach the plug-in\n");
            else
                result = fuzz::runTargets (targets, argc, argv);
        }
    }

    home.deleteRecursively();
    return result;
}
