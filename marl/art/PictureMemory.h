#pragma once

namespace marl
{

/** A new ARGB picture of the given size, its pixels not cleared, for a decoder to fill.

    Each 4 KB page of a new picture costs a page fault the first time it is written, and on a
    virtual machine a fault can cost several microseconds: the 12 MB of a 3x panel took more time
    to fault in than to decode. On Linux a picture of several megabytes is therefore mapped on its
    own with large pages asked for (where the system offers them, one fault per 2 MB); it is a
    software image like any other. Elsewhere, and for smaller pictures, it is an ordinary image. */
juce::Image newPicture (int width, int height);

} // namespace marl
