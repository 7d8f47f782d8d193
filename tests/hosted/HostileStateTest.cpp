// Damaged and hostile saved state as the built plug-ins meet it: a VST3 host's chunk, and the
// Standalone's settings file. Whatever cannot be read is ignored, and nothing ends the program.

#include <gtest/gtest.h>

#include "HostedPlugins.h"
#include "HostileText.h"
#include "TargetProgram.h"

using namespace hosted;

namespace
{
juce::MemoryBlock toBlock (const std::vector<char>& bytes) { return { bytes.data(), bytes.size() }; }

struct Settings
{
    juce::String gear, blend, mode;
    bool operator== (const Settings& o) const { return gear == o.gear && blend == o.blend && mode == o.mode; }
};

std::ostream& operator<< (std::ostream& os, const Settings& s)
{
    return os << s.gear << ", " << s.blend << ", " << s.mode;
}

Settings settingsOf (juce::AudioPluginInstance& plugin)
{
    return { parameterNamed (plugin, "Gear")->getCurrentValueAsText(), parameterNamed (plugin, "Blend")->getCurrentValueAsText(),
             parameterNamed (plugin, "Insert or send")->getCurrentValueAsText() };
}

/** The chunk with the wrapper's private data (a value tree) behind it, as the wrapper writes it. */
juce::MemoryBlock withPrivateData (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData)
{
    juce::MemoryOutputStream out;
    out << state;
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 ((juce::int64) privateData.getSize());
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

juce::MemoryBlock valueTreeNested (int levels)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i <= levels; ++i)
    {
        out.writeString ("a");
        out.writeCompressedInt (0);
        out.writeCompressedInt (i < levels ? 1 : 0);
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock plainState (const char* xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}
} // namespace

TEST (HostileState, Vst3ChunksThatCannotBeReadChangeNothing)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    play (*plugin, blockSize, -1, [&plugin] { setChoice (*parameterNamed (*plugin, "Gear"), 2, 7); });
    const auto before = settingsOf (*plugin);

    for (const auto& c : hostile::packedStates())
    {
        SCOPED_TRACE (c.name);
        setComponentChunk (*plugin, toBlock (c.data));
        EXPECT_EQ (settingsOf (*plugin), before);
    }
}

// The wrapper's private data behind a state is its own value tree; nested without bound, or with
// counts that lie, it is ignored, and the state in front of it still loads.
TEST (HostileState, Vst3PrivateDataThatCannotBeReadIsIgnored)
{
    const auto state = plainState ("<STATE corvaneStateVersion=\"2\"><PARAM id=\"gear\" value=\"3\"/><PARAM id=\"blend\" value=\"25\"/></STATE>");

    juce::MemoryOutputStream lying;
    lying.writeString ("JUCEPrivateData");
    lying.writeCompressedInt (1);
    lying.writeString ("Bypass");
    lying.writeCompressedInt (0x7fffffff);
    lying.writeByte (8);

    juce::MemoryOutputStream manyChildren;
    manyChildren.writeString ("JUCEPrivateData");
    manyChildren.writeCompressedInt (0);
    manyChildren.writeCompressedInt (0x7fffffff);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "nested 100000 deep", valueTreeNested (100000) },
        { "a value longer than the data", lying.getMemoryBlock() },
        { "more children than could be", manyChildren.getMemoryBlock() },
    };

    for (const auto& [name, privateData] : cases)
    {
        SCOPED_TRACE (name);
        auto plugin = loadVst3();
        ASSERT_NE (plugin, nullptr);
        setComponentChunk (*plugin, withPrivateData (state, privateData));
        EXPECT_EQ (settingsOf (*plugin), (Settings { "3", "25.0", "Insert" }));
    }
}

namespace
{
juce::File standalone() { return juce::File (CORVANE_STANDALONE); }

/** A home folder whose Standalone settings file holds the given text. */
juce::File homeWithSettings (const std::string& text)
{
    auto home = juce::File::createTempFile ("corvane-standalone-home");
    home.getChildFile (".config").createDirectory();
    home.getChildFile (".config/Corvane.settings").replaceWithData (text.data(), text.size());
    return home;
}

std::string settingsWith (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}
} // namespace

// The Standalone reads its settings file when it starts: one nested without bound, with a
// character cut off, with text that the framework cannot write back on one line, or with an
// audio setup or plug-in state that cannot be read, must leave it starting with its defaults. A file that cannot be read at all is kept beside, as
// "Corvane.settings.unreadable".
TEST (HostileState, TheStandaloneStartsWhateverItsSettingsHold)
{
    ASSERT_TRUE (standalone().existsAsFile()) << standalone().getFullPathName();

    struct Case
    {
        const char* name;
        std::string settings;
        bool setAside;
    };

    const Case cases[] = {
        { "nested 100000 deep", settingsWith (hostile::repeated ("<a>", 100000) + hostile::repeated ("</a>", 100000)), true },
        { "a cut character", settingsWith ("<VALUE name=\"lastStateFile\" val=\"/tmp/\xe2"), true },
        { "text beside an element in a value", settingsWith ("<VALUE name=\"audioSetup\"><X>text<Y><Z/></Y></X></VALUE>\n"), true },
        { "a state size below zero", settingsWith ("<VALUE name=\"filterState\" val=\"-1.AAAA\"/>\n"), false },
        { "an audio setup nested 100000 deep", settingsWith ("<VALUE name=\"audioSetup\" val=\"" + hostile::repeated ("&lt;a&gt;", 100000) + "\"/>\n"), false },
        { "a state nested 50000 deep",
          settingsWith ("<VALUE name=\"filterState\" val=\""
                        + toBlock (hostile::packed (hostile::deepNesting (50000))).toBase64Encoding().toStdString() + "\"/>\n"), false },
    };

    // All of them at once: each has the same few seconds to fall over.
    std::vector<std::unique_ptr<juce::ChildProcess>> programs;
    std::vector<juce::File> homes;

    for (const auto& c : cases)
    {
        homes.push_back (homeWithSettings (c.settings));
        programs.push_back (std::make_unique<juce::ChildProcess>());
        juce::StringArray command { "/usr/bin/env", "HOME=" + homes.back().getFullPathName() };
        command.addArray (testsupport::targetProgram (standalone().getFullPathName()));
        ASSERT_TRUE (programs.back()->start (command, 0)) << c.name;
    }

    juce::Thread::sleep (6000);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_TRUE (programs[i]->isRunning()) << c.name << ": the Standalone ended, with code " << (int) programs[i]->getExitCode();
        programs[i]->kill();

        const auto config = homes[i].getChildFile (".config");
        EXPECT_EQ (config.getChildFile ("Corvane.settings.unreadable").existsAsFile(), c.setAside) << c.name;
        homes[i].deleteRecursively();
    }
}
