// Renders fixed scenes through the echo engine and prints a digest of each output, so that a change
// meant to leave the arithmetic alone can be checked to be bit-identical: run it before and after
// and compare the lines. With --save DIR the outputs are also written as raw 32-bit floats; with
// --compare DIR the new outputs are compared with saved ones (largest difference relative to the
// output's peak, in dB) for a change that does alter the arithmetic. With --narrow the inner loops
// run in their 128-bit forms even where the processor has AVX2: the lines are the same either way.
//
//   engine_digest [--narrow] [--save DIR | --compare DIR]
#include "EchoEngine.h"
#include "Dispatch.h"
#include "FlushDenormals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
struct Scene
{
    std::string name;
    double sampleRate;
    int chunk;
    int gear;
    std::function<void (corvane::EchoEngine&, int64_t block, int64_t at)> automate; // before each block
};

/** Eight seconds: a voice-like phrase with gaps, a loud noise burst, quiet tones, an impulse, silence. */
std::vector<float> sceneInput (double sr, int channel)
{
    std::vector<float> x ((size_t) (8.0 * sr), 0.0f);
    uint32_t seed = 99u + (uint32_t) channel;
    auto noise = [&seed] { seed = seed * 1664525u + 1013904223u; return (float) ((double) (seed >> 8) / 8388608.0 - 1.0); };
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / sr;
        if (t < 3.0 && std::fmod (t, 1.1) < 0.7)
            x[i] = (float) (0.3 * std::sin (6.283185307179586 * (200.0 + 30.0 * t) * t) + 0.05 * noise());
        else if (t >= 3.2 && t < 3.6)
            x[i] = 0.8f * noise();
        else if (t >= 4.0 && t < 4.5)
            x[i] = (float) (0.003 * std::sin (6.283185307179586 * 660.0 * t));
    }
    x[(size_t) (4.8 * sr)] = 1.0f;
    return x;
}

std::vector<Scene> scenes()
{
    std::vector<Scene> list;
    const char* gearNames[] = { "1", "2", "3", "4", "5", "R" };
    for (const double sr : { 44100.0, 48000.0, 96000.0 })
        for (int g = 0; g < 6; ++g)
            list.push_back ({ std::string ("gear ") + gearNames[g] + " @" + std::to_string ((int) sr), sr, 512, g, {} });

    // Block lengths that do not divide anything, a short chunk, blend, send, tempo and gear moves,
    // five voices ringing, a not-a-number sample.
    list.push_back ({ "changes @48000 chunk 64", 48000.0, 64, 2, [] (corvane::EchoEngine& e, int64_t block, int64_t at) {
        const double t = (double) at / 48000.0;
        e.setGear ((int) (block / 40) % 6);
        e.setBlend (t < 2.0 ? 50.0f : (t < 4.0 ? 85.0f : (t < 5.0 ? 0.0f : 50.0f)));
        e.setSendMode (t >= 3.0 && t < 6.0);
        e.setTempo (t < 2.5 ? 120.0 : 97.0);
    } });
    list.push_back ({ "gear 3 tempo drift @44100", 44100.0, 512, 2, [] (corvane::EchoEngine& e, int64_t, int64_t at) {
        e.setTempo (110.0 + 20.0 * (double) at / (8.0 * 44100.0));
    } });
    list.push_back ({ "R five voices @48000", 48000.0, 256, 5, [] (corvane::EchoEngine& e, int64_t block, int64_t) {
        e.setGear (block < 300 ? (int) (block / 12) % 6 : 5);
    } });
    list.push_back ({ "gear 4 @8000", 8000.0, 512, 3, {} });
    list.push_back ({ "gear 5 @384000", 384000.0, 4096, 4, {} });
    return list;
}

uint64_t fnv1a (const std::vector<float>& a, const std::vector<float>& b)
{
    uint64_t h = 1469598103934665603ull;
    for (const auto* v : { &a, &b })
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (v->data());
        for (size_t i = 0; i < v->size() * sizeof (float); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    }
    return h;
}

void render (const Scene& scene, std::vector<float>& left, std::vector<float>& right)
{
    corvane::EchoEngine engine;
    engine.setGear (scene.gear);
    engine.setSendMode (false);
    engine.prepare (scene.sampleRate, scene.chunk);

    left = sceneInput (scene.sampleRate, 0);
    right = sceneInput (scene.sampleRate, 1);
    left[(size_t) (2.0 * scene.sampleRate)] = std::numeric_limits<float>::quiet_NaN();

    const int blocks[] = { 512, 37, 1, 200, 1024, 5, 333 };
    int64_t at = 0;
    for (int64_t b = 0; at < (int64_t) left.size(); ++b)
    {
        if (scene.automate)
            scene.automate (engine, b, at);
        const int k = (int) std::min<int64_t> (blocks[b % 7], (int64_t) left.size() - at);
        engine.process (left.data() + at, right.data() + at, 2, k);
        at += k;
    }
}

std::string fileName (const std::string& dir, const std::string& scene)
{
    std::string name = scene;
    for (auto& c : name)
        if (c == ' ' || c == '@')
            c = '_';
    return dir + "/" + name + ".f32";
}
} // namespace

int main (int argc, char** argv)
{
    corvane::flushDenormalsOnThisThread();

    std::string save, compare;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--narrow") == 0) corvane::wide::allow (false);
        if (i + 1 < argc && std::strcmp (argv[i], "--save") == 0) save = argv[++i];
        if (i + 1 < argc && std::strcmp (argv[i], "--compare") == 0) compare = argv[++i];
    }

    for (const auto& scene : scenes())
    {
        std::vector<float> left, right;
        render (scene, left, right);
        std::printf ("%-28s %016llx", scene.name.c_str(), (unsigned long long) fnv1a (left, right));

        std::vector<float> both (left);
        both.insert (both.end(), right.begin(), right.end());
        if (! save.empty())
        {
            if (FILE* f = std::fopen (fileName (save, scene.name).c_str(), "wb"))
            {
                std::fwrite (both.data(), sizeof (float), both.size(), f);
                std::fclose (f);
            }
        }
        if (! compare.empty())
        {
            std::vector<float> old (both.size());
            FILE* f = std::fopen (fileName (compare, scene.name).c_str(), "rb");
            if (f != nullptr && std::fread (old.data(), sizeof (float), old.size(), f) == old.size())
            {
                double peak = 0.0, worst = 0.0;
                for (size_t i = 0; i < both.size(); ++i)
                {
                    peak = std::max (peak, (double) std::abs (old[i]));
                    worst = std::max (worst, (double) std::abs (both[i] - old[i]));
                }
                std::printf ("  largest difference %s", worst == 0.0 ? "none" : (std::to_string (20.0 * std::log10 (worst / peak)) + " dB re peak").c_str());
            }
            if (f != nullptr)
                std::fclose (f);
        }
        std::printf ("\n");
    }
    return 0;
}
