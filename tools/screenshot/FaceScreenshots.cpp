// Renders the editor into PNG files without a display:
//   face-painted-n.png       the painted face at N, first window size (1080 x 720)
//   face-painted-drag4.png   the painted face with the stick being dragged into gear 4
//   face-vector.png          the vector face, drawn when the face art is incomplete
//
//   face_screenshots [output-folder]      (default: docs)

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

const char* noNames[] { "none" };
const char* noResource (const char*, int& size) { size = 0; return nullptr; }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "docs");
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

    return ok ? 0 : 1;
}
