// The plug-in run by LV2 hosts that set its controls only through ports: Debian's lv2file, and a
// lilv host that offers no block-length bound.

#include <gtest/gtest.h>

#include "Lv2Host.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <vector>
#include <chrono>
#include <thread>

namespace
{
constexpr double rate = 48000.0;

/** The first sample of a channel above the threshold, searched from `from`; -1 when there is none. */
long firstAbove (const std::vector<float>& signal, long from, float threshold)
{
    for (auto i = (size_t) from; i < signal.size(); ++i)
        if (std::abs (signal[i]) > threshold)
            return (long) i;
    return -1;
}

bool writeStereo (const std::string& path, const std::vector<float>& left, const std::vector<float>& right)
{
    SF_INFO info {};
    info.samplerate = (int) rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    auto* file = sf_open (path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;

    std::vector<float> frames;
    for (size_t i = 0; i < left.size(); ++i)
        frames.insert (frames.end(), { left[i], right[i] });
    sf_writef_float (file, frames.data(), (sf_count_t) left.size());
    return sf_close (file) == 0;
}

std::vector<std::vector<float>> readChannels (const std::string& path)
{
    SF_INFO info {};
    auto* file = sf_open (path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};

    std::vector<float> frames ((size_t) (info.frames * info.channels));
    sf_readf_float (file, frames.data(), info.frames);
    sf_close (file);

    std::vector<std::vector<float>> channels ((size_t) info.channels);
    for (size_t i = 0; i < frames.size(); ++i)
        channels[i % (size_t) info.channels].push_back (frames[i]);
    return channels;
}
} // namespace

// lv2file sets gear 3 on its control port and sends no tempo: the quarter note at 120 BPM is
// 24000 samples, and the second side follows 12 ms (576 samples) later. The voice comes 100 ms in,
// after the new gear has faded its input in.
TEST (Lv2File, RendersGearThreeSetOnItsControlPort)
{
    const std::string lv2file = CORVANE_LV2FILE;
    if (lv2file.empty())
        GTEST_SKIP() << "lv2file is not installed";

    const auto folder = std::filesystem::temp_directory_path() / ("corvane-lv2file-" + std::to_string (::getpid()));
    std::filesystem::create_directories (folder);
    const auto input = (folder / "impulse.wav").string();
    const auto output = (folder / "echoes.wav").string();

    std::vector<float> left (60000, 0.0f), right (60000, 0.0f);
    constexpr long voiceAt = 4800;
    left[voiceAt] = right[voiceAt] = 1.0f;
    ASSERT_TRUE (writeStereo (input, left, right));

    std::string environment = "LV2_PATH='" + std::string (CORVANE_LV2_FOLDER) + "' ";
#ifdef CORVANE_ASAN_RUNTIME
    // This build's bundle is instrumented and lv2file is not: the sanitizer's runtime has to be
    // loaded ahead of lv2file itself. lv2file's own buffers are still allocated when it exits, so
    // leaks are not looked for in it.
    environment += "LD_PRELOAD='" CORVANE_ASAN_RUNTIME "' ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" ";
#endif
    const auto command = environment + "'" + lv2file + "' -i '" + input + "' -o '"
                       + output + "' -p gear:3 " + lv2host::pluginUri + " > '" + (folder / "log.txt").string() + "' 2>&1";
    const auto status = std::system (command.c_str());
    std::ifstream logFile (folder / "log.txt");
    const std::string log ((std::istreambuf_iterator<char> (logFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ (status, 0) << log;

    const auto out = readChannels (output);
    std::filesystem::remove_all (folder);
    ASSERT_EQ (out.size(), 2u) << log;
    ASSERT_GE (out[0].size(), 60000u);

    EXPECT_NEAR (out[0][voiceAt], 1.0f, 1e-6f) << "Insert: the voice passes";
    const auto a = firstAbove (out[0], voiceAt + 1, 1e-4f);
    const auto b = firstAbove (out[1], voiceAt + 1, 1e-4f);
    EXPECT_EQ (std::min (a, b) - voiceAt, 24000);
    EXPECT_EQ (std::max (a, b) - voiceAt, 24576);
}

// A host that gives no maximum block length may run blocks longer than the plug-in prepared for:
// they sound exactly as the same audio run in short blocks.
TEST (Lv2Host, BlocksLongerThanPreparedSoundAsShortOnes)
{
    lv2host::World world (CORVANE_LV2_FOLDER);
    lv2host::UridMap urids;

    std::vector<float> reference[2], unbounded[2];
    const std::pair<int, int> runs[] = { { 512, 512 }, { 0, 20000 } }; // (max block offered, block run)

    for (size_t r = 0; r < 2; ++r)
    {
        lv2host::Instance instance (world, urids, rate, runs[r].first);
        ASSERT_TRUE (instance.valid()) << "max block " << runs[r].first;
        instance.control ("gear") = 3.0f;

        auto& out = r == 0 ? reference : unbounded;
        out[0].assign (60000, 0.0f);
        out[1].assign (60000, 0.0f);
        out[0][4800] = out[1][4800] = 0.5f;
        for (int i = 40000; i < 40480; ++i)
            out[0][(size_t) i] = out[1][(size_t) i] = 0.3f * std::sin ((float) i * 0.05f);

        instance.process (out[0], out[1], runs[r].second);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        ASSERT_EQ (reference[ch].size(), unbounded[ch].size());
        float worst = 0.0f;
        for (size_t i = 0; i < reference[ch].size(); ++i)
            worst = std::max (worst, std::abs (reference[ch][i] - unbounded[ch][i]));
        EXPECT_LT (worst, 1e-5f) << "channel " << ch;
        const auto echo = firstAbove (unbounded[ch], 4801, 1e-4f);
        EXPECT_TRUE (echo == 4800 + 24000 || echo == 4800 + 24576) << "an echo a quarter note later, not " << echo;
    }
}

namespace
{
/** In a child process: 0 when an instance bounded by the largest int runs a block of 140000
    samples and gear 3's echo comes a quarter note after the impulse. */
int runUnderTheLargestIntBound()
{
   #if ! defined (__SANITIZE_ADDRESS__) // the sanitizer reserves more address space than this
    const rlimit limit { 3ull << 30, 3ull << 30 };
    ::setrlimit (RLIMIT_AS, &limit);
   #endif
    lv2host::World world (CORVANE_LV2_FOLDER);
    lv2host::UridMap urids;
    lv2host::Instance instance (world, urids, rate, std::numeric_limits<int32_t>::max());
    if (! instance.valid())
        return 2;
    instance.control ("gear") = 3.0f;

    std::vector<float> left (140000, 0.0f), right (140000, 0.0f);
    left[4800] = right[4800] = 0.5f;
    instance.process (left, right, (int) left.size()); // one block: three pieces
    const auto echo = std::min (firstAbove (left, 4801, 1e-4f), firstAbove (right, 4801, 1e-4f));
    return echo == 4800 + 24000 ? 0 : 3;
}
} // namespace

// A host may give the largest int as its bound when it means none. The plug-in prepares for at
// most 65536 samples and runs longer blocks in pieces, as it does without a bound: before, it
// allocated for the whole bound when it was instantiated (16 GB for two channels; past INT_MAX
// the length turned negative), and the failed allocation ended the host. Run in a child process
// whose address space is limited, so that a build without the limit fails instead of taking the
// machine's memory.
TEST (Lv2Host, ABoundOfTheLargestIntIsRunInPieces)
{
   #ifdef CORVANE_TARGET_EMULATOR
    // Under the emulator of a cross build the test program cannot start itself again: it forks.
    GTEST_FLAG_SET (death_test_style, "fast");
   #else
    GTEST_FLAG_SET (death_test_style, "threadsafe");
   #endif
    EXPECT_EXIT (std::_Exit (runUnderTheLargestIntBound()), ::testing::ExitedWithCode (0), "");
}

// Hosts free instances on a thread of their own while the plug-in's message thread runs the
// processor's timers (its parameter tree copies changed values into its state there, every 20 ms
// while they change). Instances freed while their parameters were changing, round after round:
// a processor deleted under a running timer callback crashes the host now and then.
TEST (Lv2Host, InstancesFreedWhileTheirParametersChangeEndCleanly)
{
    lv2host::UridMap urids;
    lv2host::World world (CORVANE_LV2_FOLDER);

    for (int round = 0; round < 150; ++round)
    {
        lv2host::Instance instance (world, urids, rate, 256);
        ASSERT_TRUE (instance.valid());
        std::vector<float> left (256, 0.0f), right (256, 0.0f);

        // Long enough for the state's timer to be running at its fastest when the instance goes.
        for (int block = 0; block < 8 + round % 7; ++block)
        {
            instance.control ("blend") = (float) ((round * 7 + block * 13) % 100);
            instance.control ("gear") = (float) (1 + (block + round) % 6);
            instance.process (left, right, 256);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    }
}
