#include "StandaloneWindow.h"

#include "X11Display.h"

namespace corvane::standalone
{

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (title, background, settings, false),
      tempoBar (settings)
{
    juce::Component::addAndMakeVisible (tempoBar);
    getDeviceManager().addMidiInputDeviceCallback ({}, &tempoBar);
    giveProcessorTheTempo();
    resized();
}

StandaloneWindow::~StandaloneWindow()
{
    stopTimer();
    getDeviceManager().removeMidiInputDeviceCallback ({}, &tempoBar);

    // The play head goes with this window; the processor may play on until the base stops it.
    if (auto* processor = getAudioProcessor())
    {
        const juce::ScopedLock lock (processor->getCallbackLock());
        processor->setPlayHead (nullptr);
    }
}

void StandaloneWindow::giveProcessorTheTempo()
{
    // "Reset to default state" makes the processor anew, and lays out the new content before it
    // plays: the new one is given the tempo from resized().
    auto* processor = getAudioProcessor();

    if (processor == nullptr || processor->getPlayHead() == &tempoBar.playHead())
        return;

    // The player sets a play head of its own around each block unless one is set: under the
    // lock it holds for each block, ours replaces it between two blocks.
    const juce::ScopedLock lock (processor->getCallbackLock());
    processor->setPlayHead (&tempoBar.playHead());
}

void StandaloneWindow::resized()
{
    juce::StandaloneFilterWindow::resized();

    // In the title bar, right of the Options button (8, 6, 60 wide), at its height.
    tempoBar.setBounds (76, 6, TempoBar::preferredWidth, std::max (0, getTitleBarHeight() - 8));
    giveProcessorTheTempo();
    startTimer (100);
}

void StandaloneWindow::moved()
{
    juce::StandaloneFilterWindow::moved();
    startTimer (100);
}

void StandaloneWindow::visibilityChanged()
{
    juce::StandaloneFilterWindow::visibilityChanged();
    startTimer (100);
}

juce::AudioProcessorEditor* StandaloneWindow::editor() const
{
    auto* processor = getAudioProcessor();
    return processor != nullptr ? processor->getActiveEditor() : nullptr;
}

bool StandaloneWindow::keyPressed (const juce::KeyPress& key)
{
    if (juce::CharacterFunctions::toUpperCase (key.getTextCharacter()) == 'T' && ! key.getModifiers().isCommandDown())
    {
        tempoBar.tap();
        return true;
    }

    // Keys that reach the window itself (nothing in the face has the focus) go to the face.
    if (auto* face = editor())
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (focused != face && ! face->isParentOf (focused))
        {
            // The framework moves the focus on Tab only from a focused component: the first Tab
            // takes it into the face.
            if (key.isKeyCode (juce::KeyPress::tabKey))
            {
                face->grabKeyboardFocus();
                return true;
            }

            return face->keyPressed (key);
        }
    }

    return juce::StandaloneFilterWindow::keyPressed (key);
}

void StandaloneWindow::timerCallback()
{
    // The framework rewrites the window's size hints whenever it moves or sizes the window
    // itself, without its limits: they are told again once it has done so.
    stopTimer();
    tellWindowManagerTheSizeLimits();
}

juce::Rectangle<int> StandaloneWindow::constrained (juce::Rectangle<int> wanted)
{
    if (auto* limits = getConstrainer())
        limits->checkBounds (wanted, getBounds(), {}, false, false, false, false);

    return wanted;
}

juce::Rectangle<int> StandaloneWindow::smallestSize()
{
    return constrained (getBounds().withSize (1, 1));
}

juce::Rectangle<int> StandaloneWindow::largestSize()
{
    return constrained (getBounds().withSize (1 << 20, 1 << 20));
}

void StandaloneWindow::tellWindowManagerTheSizeLimits()
{
    auto* peer = getPeer();

    if (peer == nullptr || ! isResizable())
        return;

    const auto smallest = smallestSize();
    const auto largest = largestSize();

    if (smallest.getWidth() <= 1 || smallest.getHeight() <= 1)
        return;

    const double scale = peer->getPlatformScaleFactor() * getDesktopScaleFactor();
    const auto physical = [scale] (int logical) { return (int) std::ceil (logical * scale - 1.0e-6); };
    x11::setSizeLimits (peer->getNativeHandle(), physical (smallest.getWidth()), physical (smallest.getHeight()),
                        physical (largest.getWidth()), physical (largest.getHeight()));
}

} // namespace corvane::standalone
