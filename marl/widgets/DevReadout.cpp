/*
 * Stays hidden, ignores the mouse and paints nothing even when shown.
 */
namespace marl
{

DevReadout::DevReadout()
{
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
    setVisible (false);
}

DevReadout::~DevReadout() = default;

void DevReadout::paint (juce::Graphics&) {}

} // namespace marl
