// Renders the editor into PNG files without a display:
//   face-painted-n.png       the painted face at N, first window size (1080 x 720)
//   face-painted-drag4.png   the painted face with the stick being dragged into gear 4
//   face-vector.png          the vector face, drawn when the face art is incomplete
//
//   face_screenshots [output-folder] [--settled STATE...]      (folder by default: docs)
//
// Each STATE after --settled adds face-settled-STATE.png, the painted face at 1080 x 720 with the
// stick at rest in a gear: STATE is the gear (N, 1 to 5, R), with "-send" appended for Send mode
// (3, 3-send). The Windows build's tests compare their screenshots with these.

#include "CorvaneProcessor.h"
#include "face/CorvaneEditor.h"

#include <cstdio>

namespace
{
bool save (juce::Component& component, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::printf ("%s %s (%d x %d)\n", ok ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8(),
                 image.getWidth(), image.getHeight());
    return ok;
}

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, 1, false);
}

/** The painted face at 1080 x 720 as the editor opens on a state: the gear (N, 1 to 5, R) and,
    with "-send" after it, Send mode. False when the state is not one of those. */
bool saveSettled (const juce::File& folder, const juce::String& state)
{
    const juce::StringArray gears { "N", "1", "2", "3", "4", "5", "R" };
    const auto send = state.endsWithIgnoreCase ("-send");
    const auto gear = gears.indexOf (send ? state.dropLastCharacters (5) : state, true);

    if (gear < 0)
    {
        std::fprintf (stderr, "not a settled state: %s (a gear N, 1-5 or R, then -send for Send)\n", state.toRawUTF8());
        return false;
    }

    CorvaneProcessor processor;
    auto set = [&] (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set ("gear", (float) gear);
    set ("mode", send ? 1.0f : 0.0f);

    CorvaneEditor editor (processor);
    editor.setSize (1080, 720);
    const bool ok = save (editor, folder.getChildFile ("face-settled-" + state + ".png"));
    processor.editorBeingDeleted (&editor);
    return ok;
}

const char* noNames[] { "none" };
const char* noResource (const char*, int& size) { size = 0; return nullptr; }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "docs");
    juce::StringArray settled;

    if (argc > 2)
    {
        if (juce::String (argv[2]) != "--settled")
        {
            std::fprintf (stderr, "usage: face_screenshots [output-folder] [--settled STATE...]\n");
            return 2;
        }

        for (int i = 3; i < argc; ++i)
            settled.add (argv[i]);
    }

    folder.createDirectory();
    bool ok = true;

    {
        CorvaneProcessor processor;
        CorvaneEditor editor (processor);
        editor.setSize (1080, 720);
        ok = save (editor, folder.getChildFile ("face-painted-n.png")) && ok;

        // Grab the knob and pull it towards gear 4: the stick runs down the middle slot.
        auto& gate = editor.getGate();
        const auto knob = gate.knobCentre (0, 0).centre;
        gate.mouseDown (mouseAt (gate, knob));
        gate.mouseDrag (mouseAt (gate, gate.knobCentre (0, 1).centre));
        for (int tick = 1; tick <= 3; ++tick)
            gate.onTimerTick (tick * 1000.0 / 60.0);
        ok = save (editor, folder.getChildFile ("face-painted-drag4.png")) && ok;
        processor.editorBeingDeleted (&editor);
    }

    {
        CorvaneProcessor processor;
        processor.parameters.getParameter ("gear")->setValueNotifyingHost (
            processor.parameters.getParameter ("gear")->convertTo0to1 (3.0f));
        CorvaneEditor editor (processor, marl::ArtSource { noNames, 1, &noResource });
        editor.setSize (1080, 720);
        ok = save (editor, folder.getChildFile ("face-vector.png")) && ok;
        processor.editorBeingDeleted (&editor);
    }

    for (const auto& state : settled)
        ok = saveSettled (folder, state) && ok;

    return ok ? 0 : 1;
}
