// Times one animation frame of the painted face while the stick moves (the boot warp rendered again
// and the whole face painted), at 150 % of the design size on a display of density 2, so that the
// 3x pictures are drawn. Opening the editor is timed by art_open_bench.
//
//   face_frame_bench [frames]       (default 240: two full moves from 1 to R and back)

#include "CorvaneProcessor.h"
#include "face/CorvaneEditor.h"
#include "FaceRig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include <time.h>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** CPU time of this thread in ms: the figure for one core, whatever else the machine runs. */
double threadMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

constexpr float density = 2.0f;

void paintWhole (juce::Component& c, juce::Image& canvas)
{
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (density));
    c.paintEntireComponent (g, true);
}

void paintStickAreas (corvaneui::CorvaneEditor& editor, juce::Image& canvas)
{
    // What the 60 Hz timer repaints: the stick, boot and knob, and the printed H.
    const float k = (float) editor.getGate().getWidth() / (float) corvaneui::faceRig.source.width;
    juce::RectangleList<int> areas;
    areas.add (juce::Rectangle<float> (430, 300, 500, 724).transformedBy (juce::AffineTransform::scale (k)).getSmallestIntegerContainer());
    areas.add (juce::Rectangle<float> (935, 645, 180, 140).transformedBy (juce::AffineTransform::scale (k)).getSmallestIntegerContainer());
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (density));
    g.reduceClipRegion (areas);
    editor.paintEntireComponent (g, true);
}

void paintGateRepaint (corvaneui::CorvaneEditor& editor, const juce::RectangleList<int>& gateAreas, juce::Image& canvas)
{
    // What the gate itself asks to repaint for one step: the old and new places of what it draws.
    auto areas = gateAreas;
    areas.offsetAll (editor.getGate().getPosition());
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (density));
    g.reduceClipRegion (areas);
    editor.paintEntireComponent (g, true);
}

struct Stats { double median, mean, worst; };

Stats statsOf (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    double sum = 0;
    for (auto x : v) sum += x;
    return { v[v.size() / 2], sum / (double) v.size(), v.back() };
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int frames = argc > 1 ? std::max (10, std::atoi (argv[1])) : 240;

    CorvaneProcessor processor;
    juce::Image canvas (juce::Image::ARGB, (int) (1080 * density), (int) (720 * density), true);

    // The editor is opened untimed (art_open_bench times opening). On a display of density 2 it
    // decodes the 3x pictures ahead; without one it first guesses 2x, and that decoding may still
    // run after the first paint: it is given time to end before frames are timed.
    juce::Desktop::getInstance().setGlobalScaleFactor (density);
    auto editor = std::make_unique<corvaneui::CorvaneEditor> (processor);
    editor->setSize (1080, 720);
    paintWhole (*editor, canvas);
    juce::Thread::sleep (300);

    auto& gate = editor->getGate();
    std::vector<double> whole, areas, asked, warps, wholeWall;
    int renders = 0;

    for (int pass = 0; pass < 3; ++pass)
    {
        std::vector<double>& times = pass == 0 ? whole : (pass == 1 ? areas : asked);
        int frame = 0;
        double now = 0.0;

        while (frame < frames)
        {
            // Moves between 1 and R through the whole gate, one frame per 60 Hz tick.
            gate.moveToGear (gate.getCurrentIndex() == 6 ? 1 : 6);
            now = gate.getMoveStartMs();

            while (gate.isAnimating() && frame < frames)
            {
                now += 1000.0 / 60.0;
                gate.onTimerTick (now);
                const auto gateAreas = gate.stickRepaintAreas();
                const int rendersBefore = gate.getBootWarp().renderCount();
                const auto t0 = Clock::now();
                const double c0 = threadMs();

                if (pass == 0)
                    paintWhole (*editor, canvas);
                else if (pass == 1)
                    paintStickAreas (*editor, canvas);
                else
                    paintGateRepaint (*editor, gateAreas, canvas);

                times.push_back (threadMs() - c0);
                if (pass == 0)
                    wholeWall.push_back (msSince (t0));
                renders += gate.getBootWarp().renderCount() - rendersBefore;
                ++frame;
            }
        }
    }

    // Where a whole-face frame goes: the editor's own painting (backdrop, panel, tab and keys) and
    // the gate's (boot, lever, knob, shadow, dot), each with the stick moving.
    std::vector<double> editorOnly, gateOnly;
    {
        double now = 0.0;
        for (int i = 0; i < 120; ++i)
        {
            if (! gate.isAnimating())
            {
                gate.moveToGear (gate.getCurrentIndex() == 6 ? 1 : 6);
                now = gate.getMoveStartMs();
            }

            gate.onTimerTick (now += 1000.0 / 60.0);
            {
                juce::Graphics g (canvas);
                g.addTransform (juce::AffineTransform::scale (density));
                const double c0 = threadMs();
                editor->paint (g);
                editorOnly.push_back (threadMs() - c0);
            }
            {
                juce::Graphics g (canvas);
                g.addTransform (juce::AffineTransform::scale (density));
                const double c0 = threadMs();
                gate.paintEntireComponent (g, true);
                gateOnly.push_back (threadMs() - c0);
            }
        }
    }

    // The boot warp alone, at the 3x boot.
    {
        auto& warp = const_cast<corvaneui::BootWarp&> (gate.getBootWarp());
        const auto& kit = editor->getArtKit();
        const float scale = kit.scale * density;
        const auto& boot = kit.find ("boot")->imageForScale (scale);
        const auto& weight = kit.find ("bootweight")->imageForScale (scale);
        const double d = kit.panel->imageForScale (scale).getWidth() / corvaneui::faceRig.source.width;

        for (int i = 0; i < 200; ++i)
        {
            const double c0 = threadMs();
            warp.update (boot, weight, d, { (float) (i % 2), -0.5f - 0.001f * (float) i });
            warps.push_back (threadMs() - c0);
        }

        std::printf ("boot sheet %d x %d (sheet factor %.5f)\n", boot.getWidth(), boot.getHeight(), d);
    }

    const auto w = statsOf (whole), a = statsOf (areas), b = statsOf (warps), ww = statsOf (wholeWall);
    std::printf ("editor 1080 x 720 (150 %%), density %.0f: art drawn at scale %.2f\n", density, editor->getArtKit().scale * density);
    std::printf ("frame times are CPU time of the painting thread (one core)\n");
    std::printf ("frame, whole face:    median %.2f ms, mean %.2f ms, worst %.2f ms over %zu frames\n", w.median, w.mean, w.worst, whole.size());
    std::printf ("frame, stick areas:   median %.2f ms, mean %.2f ms, worst %.2f ms over %zu frames\n", a.median, a.mean, a.worst, areas.size());
    std::printf ("frame, what the gate asks to repaint: median %.2f ms, mean %.2f ms, worst %.2f ms over %zu frames\n",
                 statsOf (asked).median, statsOf (asked).mean, statsOf (asked).worst, asked.size());
    std::printf ("frame, whole face, wall clock: median %.2f ms (includes waiting for a shared core)\n", ww.median);
    std::printf ("  of which the editor's own paint (panel, tab, keys): median %.2f ms\n", statsOf (editorOnly).median);
    std::printf ("  of which the gear stick (warp, boot, lever, knob, shadow, dot): median %.2f ms\n", statsOf (gateOnly).median);
    std::printf ("boot warp alone:      median %.2f ms, mean %.2f ms, worst %.2f ms\n", b.median, b.mean, b.worst);
    std::printf ("boot warp renders during the frames: %d of %zu\n", renders, whole.size() + areas.size() + asked.size());

    processor.editorBeingDeleted (editor.get());
    return 0;
}
