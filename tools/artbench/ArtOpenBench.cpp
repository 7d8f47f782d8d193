// Times opening the painted editor as a user meets it: the first editor of a process (nothing of the
// art decoded yet), an editor opened again after every editor was closed (the art store is gone with
// them), and a second editor opened beside one that is still open. Each time runs from the start of
// the editor's construction to the end of its first whole paint into a window-sized canvas at the
// display's density. Every round runs in a fresh process, so each cold open is really cold.
//
//   xvfb-run -a -s "-screen 0 3840x2160x24" art_open_bench [rounds] [--density D] [--size W H] [--save first.png]
//
// Defaults: 7 rounds, density 2, 1080 x 720 (150 % of the design: the art is drawn from the 3x
// pictures). Under a display of 3840 x 2160 at the desktop scale D, the editor picks that first size
// on its own and knows the density while it is being built, as it would on a 4K screen at 200 %;
// without a display the size is set from outside and the density is only met at the first paint.
//
// After the rounds, one more fresh process takes a cold open apart step by step. --save writes what
// the cold open's first paint showed, to compare builds pixel for pixel.

#include "CorvaneProcessor.h"
#include "face/CorvaneEditor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <time.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct Options
{
    int rounds = 7;
    float density = 2.0f;
    int width = 1080, height = 720;
    juce::String savePath;
};

Options parse (int argc, char** argv, bool& child, bool& steps)
{
    Options o;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);

        if (arg == "--child")                        child = true;
        else if (arg == "--steps")                   steps = true;
        else if (arg == "--density" && i + 1 < argc) o.density = (float) std::atof (argv[++i]);
        else if (arg == "--size" && i + 2 < argc)    { o.width = std::atoi (argv[++i]); o.height = std::atoi (argv[++i]); }
        else if (arg == "--save" && i + 1 < argc)    o.savePath = argv[++i];
        else if (std::isdigit ((unsigned char) arg[0])) o.rounds = std::max (1, std::atoi (arg.c_str()));
    }

    return o;
}

double processCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

double residentMb()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return (double) std::atol (line.c_str() + 6) / 1024.0;
    return -1.0;
}

/** A window's backing store: allocated and written before the editor opens, as a host's is. */
juce::Image windowCanvas (const Options& o)
{
    juce::Image canvas (juce::Image::ARGB, (int) std::ceil ((float) o.width * o.density),
                        (int) std::ceil ((float) o.height * o.density), false);
    canvas.clear (canvas.getBounds(), juce::Colours::black);
    return canvas;
}

void paintWhole (juce::Component& c, juce::Image& canvas, float density)
{
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (density));
    c.paintEntireComponent (g, true);
}

/** Wall time, CPU time of all threads, and CPU time of the thread that opens the editor. */
struct Timing { double wall = 0, cpu = 0, messageCpu = 0; };

/** Builds an editor and paints it whole once: the time until the window first shows the face. */
std::unique_ptr<CorvaneEditor> openEditor (CorvaneProcessor& processor, const Options& o, juce::Image& canvas, Timing& timing)
{
    const double cpu0 = processCpuMs(), thread0 = threadCpuMs();
    const auto start = Clock::now();
    auto editor = std::make_unique<CorvaneEditor> (processor);
    editor->setSize (o.width, o.height);
    paintWhole (*editor, canvas, o.density);
    timing = { msSince (start), processCpuMs() - cpu0, threadCpuMs() - thread0 };
    return editor;
}

void closeEditor (CorvaneProcessor& processor, std::unique_ptr<CorvaneEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

void setUpDisplay (const Options& o)
{
    // A display of this density as the framework reports it; the editor's first size follows it.
    juce::Desktop::getInstance().setGlobalScaleFactor (o.density);
}

int runChild (const Options& o)
{
    juce::ScopedJuceInitialiser_GUI gui;
    setUpDisplay (o);
    auto canvasA = windowCanvas (o), canvasB = windowCanvas (o);
    CorvaneProcessor processor;
    Timing cold, second, reopen;

    const double residentBefore = residentMb();
    auto first = openEditor (processor, o, canvasA, cold);
    const double residentOpen = residentMb();
    if (o.savePath.isNotEmpty())
    {
        juce::File file (o.savePath);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (canvasA, out);
    }

    auto beside = openEditor (processor, o, canvasB, second);
    closeEditor (processor, beside);
    closeEditor (processor, first);
    const double residentClosed = residentMb();
    auto again = openEditor (processor, o, canvasA, reopen);
    closeEditor (processor, again);

    for (const auto& [key, t] : { std::pair { "cold", cold }, std::pair { "reopen", reopen }, std::pair { "second", second } })
        std::printf ("%s %.3f %.3f %.3f\n", key, t.wall, t.cpu, t.messageCpu);

    std::printf ("resident %.1f %.1f\n", residentOpen - residentBefore, residentClosed - residentBefore);
    return 0;
}

int runSteps (const Options& o)
{
    juce::ScopedJuceInitialiser_GUI gui;
    setUpDisplay (o);
    auto canvas = windowCanvas (o);
    CorvaneProcessor processor;
    const float scale = o.density * (float) o.width / (float) CorvaneEditor::designWidth;

    auto step = [] (const char* what, auto&& action)
    {
        const double cpu0 = processCpuMs();
        const auto start = Clock::now();
        action();
        std::printf ("  %-48s %7.1f ms wall %7.1f ms CPU\n", what, msSince (start), processCpuMs() - cpu0);
    };

    std::printf ("where a cold open goes, taken apart (one fresh process, one step after another):\n");

    step ("framework's first use (an editor without art: fonts, looks)", [&]
    {
        {
            static const char* const noNames[] { "none_json" };
            const marl::ArtSource empty { noNames, 1, [] (const char*, int& size) -> const char* { size = 0; return nullptr; } };
            auto editor = std::make_unique<CorvaneEditor> (processor, empty);
            editor->setSize (o.width, o.height);
            paintWhole (*editor, canvas, o.density);
            processor.editorBeingDeleted (editor.get());
        }
    });

    // Holding the cache keeps what is decoded here for the editor below.
    auto cache = marl::ArtStoreCache::instance();
    auto* store = cache->storeFor (CorvaneEditor::artSource());

    std::vector<std::pair<std::string, marl::Art*>> arts;
    for (auto& [name, art] : store->arts)
        arts.emplace_back (name, art.get());
    std::sort (arts.begin(), arts.end(), [scale] (const auto& a, const auto& b)
    {
        return a.second->variants[(size_t) a.second->variantIndexForScale (scale)].byteCount
             > b.second->variants[(size_t) b.second->variantIndexForScale (scale)].byteCount;
    });

    for (auto& [name, art] : arts)
    {
        const auto label = "decode " + name + "@" + std::to_string (art->variantIndexForScale (scale)) + "x";
        step (label.c_str(), [&, a = art] { a->imageForScale (scale); });
    }

    std::unique_ptr<CorvaneEditor> editor;
    step ("construct the editor and size it", [&]
    {
        editor = std::make_unique<CorvaneEditor> (processor);
        editor->setSize (o.width, o.height);
    });

    step ("first paint: editor (panel, tab, keys)", [&]
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (o.density));
        editor->paint (g);
    });

    step ("first paint: gear stick (warp set-up, warp, sprites)", [&]
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (o.density));
        g.setOrigin (editor->getGate().getPosition());
        editor->getGate().paintEntireComponent (g, true);
    });

    step ("whole paint again (everything ready)", [&] { paintWhole (*editor, canvas, o.density); });
    step ("close the editor", [&] { processor.editorBeingDeleted (editor.get()); editor.reset(); });
    return 0;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
}

double best (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element (v.begin(), v.end());
}

struct Samples
{
    std::vector<double> wall, cpu, messageCpu, otherCpu;
};

juce::String runProcess (const juce::StringArray& args)
{
    juce::ChildProcess process;

    if (! process.start (args))
        return {};

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return output;
}

int runParent (const Options& o, int argc, char** argv)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::StringArray common { self, "--density", juce::String (o.density), "--size", juce::String (o.width), juce::String (o.height) };

    if (o.savePath.isNotEmpty())
        common.addArray (juce::StringArray { "--save", o.savePath });
    const bool display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();

    std::printf ("editor open: %d x %d at density %.3g (art drawn at %.2f), compiled-in art; %d rounds, each in a fresh process%s\n",
                 o.width, o.height, (double) o.density, (double) (o.density * (float) o.width / 720.0f), o.rounds,
                 display ? "" : "\n  (no display: the editor learns the density only when it first paints)");

    std::map<std::string, Samples> samples;
    std::vector<double> residentOpen, residentClosed;

    for (int round = 0; round < o.rounds; ++round)
    {
        auto args = common;
        args.add ("--child");
        const auto lines = juce::StringArray::fromLines (runProcess (args));

        for (const auto& line : lines)
        {
            const auto words = juce::StringArray::fromTokens (line, " ", {});

            if (words.size() == 3 && words[0] == "resident")
            {
                residentOpen.push_back (words[1].getDoubleValue());
                residentClosed.push_back (words[2].getDoubleValue());
            }
            else if (words.size() == 4)
            {
                auto& s = samples[words[0].toStdString()];
                s.wall.push_back (words[1].getDoubleValue());
                s.cpu.push_back (words[2].getDoubleValue());
                s.messageCpu.push_back (words[3].getDoubleValue());
                s.otherCpu.push_back (words[2].getDoubleValue() - words[3].getDoubleValue());
            }
        }
    }

    // On a machine with a core free for each thread the wall time comes near the larger of the
    // two CPU columns on the right; on a busy one the threads wait for cores.
    std::printf ("\n%-36s %13s %13s %13s %13s\n", "", "wall ms", "CPU ms", "CPU ms", "CPU ms");
    std::printf ("%-36s %13s %13s %13s %13s\n", "", "median  best", "all threads", "opening one", "the others");
    const std::pair<const char*, const char*> rows[] {
        { "cold", "cold open (first of the process)" },
        { "reopen", "reopen after every editor closed" },
        { "second", "second editor beside an open one" }
    };

    for (const auto& [key, label] : rows)
    {
        const auto& s = samples[key];
        std::printf ("%-36s %7.1f %5.1f %13.1f %13.1f %13.1f\n", label, median (s.wall), best (s.wall),
                     median (s.cpu), median (s.messageCpu), median (s.otherCpu));
    }

    std::printf ("(CPU columns are medians.) Resident memory: +%.1f MB with one editor open, +%.1f MB after all closed\n\n",
                 median (residentOpen), median (residentClosed));

    auto args = common;
    args.add ("--steps");
    std::printf ("%s", runProcess (args).toRawUTF8());
    juce::ignoreUnused (argc, argv);
    return 0;
}
}

int main (int argc, char** argv)
{
    bool child = false, steps = false;
    const auto options = parse (argc, argv, child, steps);

    if (child)
        return runChild (options);

    if (steps)
        return runSteps (options);

    return runParent (options, argc, argv);
}
