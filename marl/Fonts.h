#pragma once

namespace marl
{

/** The default typeface at the given height. */
juce::Font plainFont (float height);

/** The default typeface at the given height, in its "Bold" style. */
juce::Font boldFont (float height);

} // namespace marl
