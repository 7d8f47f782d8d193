// Opens two editors one after the other over a full art set of the product's real picture sizes
// and reports the time and memory each open costs, and which densities were decoded.
//
//   art_open_bench [folder-of-art-pngs] [window-width window-height]
//
// With a folder, its "NAME@Nx.png" files are used as they are (named as the binary data generator
// names them); without one, pictures of the same sizes are generated with a noisy texture so that
// their encoded sizes are realistic. The window defaults to 1080 x 720 (the first size on a
// large display), which draws at face scale 1.5 and so decodes the 2x pictures.

#include "TestArt.h"
#include "CorvaneProcessor.h"

#include <chrono>
#include <cstdio>
#include <fstream>

namespace
{
struct ArtSize { const char* name; int width, height; };

// The 1x sizes of the face's pictures; 2x and 3x are exact multiples.
const ArtSize artSizes[] = {
    { "panel", 720, 480 }, { "logo", 44, 44 }, { "boot", 217, 204 }, { "bootweight", 217, 204 },
    { "keydown", 57, 72 }, { "keyup", 57, 72 }, { "knob", 111, 110 }, { "knobshadow", 122, 94 },
    { "lever", 32, 36 }, { "tab", 33, 57 }
};

juce::Image texturedImage (int width, int height, juce::Random& random)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int base = 60 + (x * 80) / std::max (1, width) + (y * 40) / std::max (1, height);
            const int grain = random.nextInt (24);
            pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) (base + grain), (juce::uint8) (base - 10 + grain),
                                                       (juce::uint8) (base - 20 + grain)));
        }

    return image;
}

long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::atol (line.c_str() + 6);
    return -1;
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

struct BenchEditor : marl::EditorBase
{
    BenchEditor (juce::AudioProcessor& p, const marl::ArtSource& source, int width, int height)
        : marl::EditorBase (p, source, 720, 480)
    {
        setUpWindowSize();
        setSize (width, height);
    }

    using marl::EditorBase::artKit;
};

void reportDecoded (marl::ArtStore& store)
{
    size_t decodedBytes = 0;
    std::printf ("  decoded:");
    for (auto& [name, art] : store.arts)
        for (int d = 1; d <= 3; ++d)
            if (art->variants[(size_t) d].image.isValid())
            {
                const auto& image = art->variants[(size_t) d].image;
                decodedBytes += (size_t) image.getWidth() * (size_t) image.getHeight() * 4;
                std::printf (" %s@%dx", name.c_str(), d);
            }
    std::printf ("\n  decoded pixels: %.1f MB\n", (double) decodedBytes / (1024.0 * 1024.0));
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    testart::ResourceTable table;
    size_t encodedBytes = 0;
    int width = 1080, height = 720;
    juce::String folder;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg.containsOnly ("0123456789") && i + 1 < argc)
        {
            width = arg.getIntValue();
            height = juce::String (argv[++i]).getIntValue();
        }
        else
        {
            folder = arg;
        }
    }

    if (folder.isNotEmpty())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (folder), false, "*.png"))
        {
            juce::MemoryBlock bytes;
            entry.getFile().loadFileAsData (bytes);
            encodedBytes += bytes.getSize();
            const auto name = entry.getFile().getFileNameWithoutExtension().removeCharacters ("@") + "_png";
            table.add (name.toStdString(), std::move (bytes));
        }
        std::printf ("art from %s\n", folder.toRawUTF8());
    }
    else
    {
        juce::Random random (1);
        for (const auto& art : artSizes)
            for (int d = 1; d <= 3; ++d)
            {
                auto bytes = testart::encodePng (texturedImage (art.width * d, art.height * d, random));
                encodedBytes += bytes.getSize();
                table.add (std::string (art.name) + std::to_string (d) + "x_png", std::move (bytes));
            }
        std::printf ("generated art of the real sizes (3x panel 2160 x 1440)\n");
    }

    table.addText ("common_json", R"({ "frames": { "button": 2 } })");
    table.addText ("art_json", R"({ "layout": { "logo": [670, 430, 44, 44] } })");
    const auto source = table.source();
    std::printf ("encoded art: %.1f MB; window %d x %d\n", (double) encodedBytes / (1024.0 * 1024.0), width, height);

    CorvaneProcessor processor;

    // The framework's one-time costs (fonts, desktop, look-and-feel) are paid by an editor without art.
    {
        testart::ResourceTable empty;
        const auto start = std::chrono::steady_clock::now();
        BenchEditor warmUp (processor, empty.source(), width, height);
        warmUp.createComponentSnapshot (warmUp.getLocalBounds(), true, 1.0f);
        std::printf ("warm-up editor without art: %.2f ms\n", millisecondsSince (start));
    }

    const long baseline = residentKilobytes();

    auto open = [&] (const char* label)
    {
        const long before = residentKilobytes();
        const auto start = std::chrono::steady_clock::now();
        auto editor = std::make_unique<BenchEditor> (processor, source, width, height);
        const double constructed = millisecondsSince (start);
        const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const double painted = millisecondsSince (start);
        std::printf ("%s: constructed in %.2f ms, first paint done at %.2f ms; resident +%.1f MB\n", label,
                     constructed, painted, (double) (residentKilobytes() - before) / 1024.0);
        return editor;
    };

    {
        auto first = open ("first editor");
        reportDecoded (*first->artKit.store);
        auto second = open ("second editor (first still open)");
        std::printf ("  same store: %s\n", first->artKit.store == second->artKit.store ? "yes" : "no");
        reportDecoded (*second->artKit.store);
    }

    std::printf ("both closed: resident +%.1f MB over the processor alone\n",
                 (double) (residentKilobytes() - baseline) / 1024.0);
    auto third = open ("editor after both closed");
    reportDecoded (*third->artKit.store);
    return 0;
}
