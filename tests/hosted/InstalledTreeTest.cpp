// The tree `cmake --install` makes with the prefix /usr, staged into a temporary DESTDIR: the
// files a package or a user's install gets, the bundles loading from there as a host loads them,
// the installed tool running, the desktop entry and the man pages.
//
// With CORVANE_INSTALLED_ROOT set (to / after installing the package), the same checks run on
// that tree instead of a staged one.

#include "PluginLoader.h"
#include "TargetProgram.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace
{
struct Output
{
    int exitCode = -1;
    juce::String text;
};

Output run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};

    Output result;
    result.text = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

bool haveProgram (const char* name)
{
    return run ({ "sh", "-c", juce::String ("command -v ") + name }).exitCode == 0;
}

/** The files under a folder, as paths relative to it. */
std::set<juce::String> filesUnder (const juce::File& folder)
{
    std::set<juce::String> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        files.insert (entry.getFile().getRelativePathFrom (folder));
    return files;
}

/** True when the shared object at this path is mapped into the test process. */
bool isMapped (const juce::File& sharedObject)
{
    std::error_code error;
    const auto path = std::filesystem::canonical (sharedObject.getFullPathName().toStdString(), error).string();
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
        if (! error && line.size() > path.size() && line.compare (line.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}

const juce::String lv2Binary = "lib/lv2/Corvane.lv2/libCorvane.so";
const juce::String vst3Binary = "lib/vst3/Corvane.vst3/Contents/" CORVANE_ARCH "-linux/Corvane.so";
const int iconSizes[] = { 16, 24, 32, 48, 64, 128, 256 };

class InstalledTree : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (const auto* given = std::getenv ("CORVANE_INSTALLED_ROOT"))
        {
            root = juce::File (given);
            return;
        }

        staged = juce::File::createTempFile ("corvane-installed");
        staged.createDirectory();
        root = staged;
        const auto install = run ({ CORVANE_CMAKE_COMMAND, "-E", "env", "DESTDIR=" + staged.getFullPathName(),
                                    CORVANE_CMAKE_COMMAND, "--install", CORVANE_BINARY_DIR, "--prefix", "/usr",
                                    "--config", CORVANE_CONFIG });
        installLog = install.text;
        installed = install.exitCode == 0;
    }

    static void TearDownTestSuite()
    {
        if (staged != juce::File())
            staged.deleteRecursively();
    }

    void SetUp() override
    {
        ASSERT_TRUE (installed) << installLog;
    }

    static juce::File usr (const juce::String& relative) { return root.getChildFile ("usr").getChildFile (relative); }

    static inline juce::File root, staged;
    static inline bool installed = true;
    static inline juce::String installLog;
};
} // namespace

TEST_F (InstalledTree, PutsEachFileWhereHostsDesktopsAndManLookAndNothingElse)
{
    struct Entry
    {
        juce::String path;
        bool executable;
    };

    std::vector<Entry> expected = {
        { "bin/corvane", true },
        { "bin/corvane-render", true },
        { lv2Binary, false },
        { "lib/lv2/Corvane.lv2/manifest.ttl", false },
        { "lib/lv2/Corvane.lv2/dsp.ttl", false },
        { vst3Binary, false },
        { "share/applications/corvane.desktop", false },
        { "share/man/man1/corvane.1.gz", false },
        { "share/man/man1/corvane-render.1.gz", false },
        { "share/doc/corvane/README.md", false },
        { "share/doc/corvane/changelog.gz", false },
        { "share/doc/corvane/LICENSE", false },
        { "share/doc/corvane/copyright", false },
        { "share/doc/corvane/docs/face-painted-n.png", false },
        { "share/doc/corvane/docs/face-painted-drag4.png", false },
        { "share/doc/corvane/docs/face-vector.png", false },
    };
    for (const auto size : iconSizes)
        expected.push_back ({ "share/icons/hicolor/" + juce::String (size) + "x" + juce::String (size) + "/apps/corvane.png", false });
    for (const auto* figure : { "gear-1", "gear-2", "gear-3", "gear-4", "gear-5", "gear-R", "heater" })
        expected.push_back ({ "share/doc/corvane/docs/" + juce::String (figure) + ".png", false });

    for (const auto& entry : expected)
    {
        SCOPED_TRACE (entry.path.toStdString());
        const auto file = usr (entry.path);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_GT (file.getSize(), 0);
        if (entry.executable)
            EXPECT_EQ (std::filesystem::status (file.getFullPathName().toStdString()).permissions(), std::filesystem::perms (0755));
    }

    if (root != staged)
        return; // a real system holds other packages' files too

    // Only the prefix, and within it only these files (the bundles may hold more of their own).
    for (const auto& path : filesUnder (root))
    {
        SCOPED_TRACE (path.toStdString());
        ASSERT_TRUE (path.startsWith ("usr/"));
        const auto relative = path.fromFirstOccurrenceOf ("usr/", false, false);
        const auto inBundle = relative.startsWith ("lib/lv2/Corvane.lv2/") || relative.startsWith ("lib/vst3/Corvane.vst3/");
        EXPECT_TRUE (inBundle || std::any_of (expected.begin(), expected.end(), [&] (const Entry& e) { return e.path == relative; }))
            << "installed but not expected";
    }
}

TEST_F (InstalledTree, ProgramsAndPluginsSearchNoLibraryFolderOfTheBuild)
{
    if (! haveProgram ("readelf"))
        GTEST_SKIP() << "readelf is not installed";

    // The Standalone and the bundles are copied as built, so nothing rewrites a run path of theirs.
    for (const auto& binary : { juce::String ("bin/corvane"), juce::String ("bin/corvane-render"), lv2Binary, vst3Binary })
    {
        const auto dynamic = run ({ "readelf", "-d", usr (binary).getFullPathName() });
        ASSERT_EQ (dynamic.exitCode, 0) << binary;
        EXPECT_FALSE (dynamic.text.contains (CORVANE_BINARY_DIR) || dynamic.text.contains (CORVANE_SOURCE_DIR))
            << binary << "\n" << dynamic.text;
    }
}

// A host may load two builds of Corvane (the packaged LV2 and a newer VST3) or another product
// built on the same framework into one process: anything a plug-in exports beyond its entry
// points (engine functions, compiled-in pictures) could be bound to the other library's copy.
TEST_F (InstalledTree, PluginsExportOnlyTheirFormatsEntryPoints)
{
    if (! haveProgram ("nm"))
        GTEST_SKIP() << "nm is not installed";

    struct Case
    {
        juce::String binary;
        std::set<juce::String> entryPoints;
    };

    const Case cases[] = {
        { vst3Binary, { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
        { lv2Binary, { "lv2_descriptor", "lv2ui_descriptor" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.binary.toStdString());
        const auto symbols = run ({ "nm", "-D", "--defined-only", "--format=posix", usr (c.binary).getFullPathName() });
        ASSERT_EQ (symbols.exitCode, 0) << symbols.text;

        std::set<juce::String> exported;
        for (const auto& line : juce::StringArray::fromLines (symbols.text))
            if (line.isNotEmpty())
                exported.insert (line.upToFirstOccurrenceOf (" ", false, false));

        EXPECT_EQ (exported, c.entryPoints);
    }
}

// The installed README shows the editor's pictures by relative links: they are installed beside it.
TEST_F (InstalledTree, TheReadmesPicturesAreInstalledBesideIt)
{
    const auto docs = usr ("share/doc/corvane");
    const auto readme = docs.getChildFile ("README.md").loadFileAsString();
    ASSERT_TRUE (readme.isNotEmpty());

    int pictures = 0;
    for (auto rest = readme; rest.contains ("](");)
    {
        rest = rest.fromFirstOccurrenceOf ("](", false, false);
        const auto link = rest.upToFirstOccurrenceOf (")", false, false);
        if (! link.endsWithIgnoreCase (".png") || link.contains ("://"))
            continue;

        ++pictures;
        EXPECT_TRUE (docs.getChildFile (link).existsAsFile()) << link;
    }
    EXPECT_GT (pictures, 0);
}

TEST_F (InstalledTree, HostsScanningTheInstalledFoldersLoadThoseBundles)
{
    struct Case
    {
        const char* format;
        std::unique_ptr<juce::AudioPluginInstance> (*load) (const juce::File&, double, int);
        juce::String folder;
        juce::String binary;
    };

    const Case cases[] = {
        { "VST3", &hosted::loadVst3, "lib/vst3", vst3Binary },
        { "LV2", &hosted::loadLv2, "lib/lv2", lv2Binary },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        auto plugin = c.load (usr (c.folder), 48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getPluginDescription().name, "Corvane");
        EXPECT_TRUE (isMapped (usr (c.binary)))
            << "the plug-in was loaded from another copy than " << usr (c.binary).getFullPathName()
            << " (a Corvane installed in ~/.lv2, /usr/lib/lv2 or /usr/local/lib/lv2 comes first for LV2)";

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);
        plugin->processBlock (buffer, midi);
        plugin->releaseResources();
    }
}

TEST_F (InstalledTree, RenderToolRunsAndWritesItsFile)
{
    const auto out = juce::File::createTempFile (".wav");
    auto command = testsupport::targetProgram (usr ("bin/corvane-render").getFullPathName());
    command.addArray ({ "--generate", "impulse", "--gear", "1", "--tail", "0.2", "-o", out.getFullPathName() });
    const auto result = run (command);
    EXPECT_EQ (result.exitCode, 0) << result.text;
    EXPECT_GT (out.getSize(), 48000 * 2 * 4); // 1.2 s of 32-bit float stereo
    out.deleteFile();
}

TEST_F (InstalledTree, ManPagesRenderCleanlyAndTheToolsPageDescribesEveryOptionOfItsHelp)
{
    if (! haveProgram ("groff"))
        GTEST_SKIP() << "groff is not installed";

    for (const auto* name : { "corvane", "corvane-render" })
    {
        SCOPED_TRACE (name);
        const auto page = usr ("share/man/man1/" + juce::String (name) + ".1.gz").getFullPathName();
        const auto warnings = run ({ "sh", "-c", "zcat \"$1\" | groff -man -Tutf8 -ww -z 2>&1", "sh", page });
        EXPECT_EQ (warnings.exitCode, 0);
        EXPECT_TRUE (warnings.text.isEmpty()) << warnings.text;
    }

    // Rendered as a terminal shows it; options must come out with plain hyphens to be typed.
    const auto page = usr ("share/man/man1/corvane-render.1.gz").getFullPathName();
    const auto text = run ({ "sh", "-c", "zcat \"$1\" | groff -man -Tutf8 -P-cbu", "sh", page }).text;
    for (const auto* section : { "NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES" })
        EXPECT_TRUE (text.contains (juce::String ("\n") + section + "\n")) << section;

    auto helpCommand = testsupport::targetProgram (usr ("bin/corvane-render").getFullPathName());
    helpCommand.add ("--help");
    const auto help = run (helpCommand);
    ASSERT_EQ (help.exitCode, 0);
    std::set<juce::String> options;
    for (const auto& token : juce::StringArray::fromTokens (help.text, " \n[]()|,", ""))
    {
        const auto name = token.trimCharactersAtStart ("-");
        if (token.startsWith ("-") && name.isNotEmpty() && name.containsOnly ("abcdefghijklmnopqrstuvwxyz"))
            options.insert (token);
    }
    EXPECT_GE (options.size(), 10u) << help.text;
    for (const auto& option : options)
        EXPECT_TRUE (text.contains (option)) << option << " is in --help but not in the man page";
}

TEST_F (InstalledTree, DesktopEntryStartsTheInstalledProgramWithItsIcon)
{
    const auto entryFile = usr ("share/applications/corvane.desktop");
    juce::StringPairArray entry;
    for (const auto& line : juce::StringArray::fromLines (entryFile.loadFileAsString()))
        if (line.contains ("="))
            entry.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

    EXPECT_EQ (entry["Type"], "Application");
    EXPECT_TRUE (usr ("bin").getChildFile (entry["Exec"].upToFirstOccurrenceOf (" ", false, false)).existsAsFile())
        << entry["Exec"];
    EXPECT_EQ (entry["Icon"], "corvane");

    // Each icon is the size its folder names, as icon themes require.
    for (const auto size : iconSizes)
    {
        const auto name = juce::String (size) + "x" + juce::String (size);
        const auto image = juce::ImageFileFormat::loadFrom (usr ("share/icons/hicolor/" + name + "/apps/" + entry["Icon"] + ".png"));
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (size, size)) << name;
    }

    if (haveProgram ("desktop-file-validate"))
    {
        const auto validation = run ({ "desktop-file-validate", entryFile.getFullPathName() });
        EXPECT_EQ (validation.exitCode, 0) << validation.text;
        EXPECT_TRUE (validation.text.isEmpty()) << validation.text;
    }
}
