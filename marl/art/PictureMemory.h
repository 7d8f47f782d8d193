#pragma once

namespace marl
{

/** A new ARGB picture of the given size, its pixels not cleared, for a decoder to fill.

    Each 4 KB page of a new picture costs a page fault the first time it is written, and on a
    virtual machine a fault can cost several microseconds: the 12 MB of a 3x panel took more time
    to fault in than to decode. On Linux a picture of a megabyte or more is therefore mapped on its
    own in whole large pages, asked for where the system offers them (one fault per 2 MB, for at
    most one partly used page); it is a software image like any other, and so are its copies.
    Elsewhere, and for smaller pictures, it is an ordinary image. */
juce::Image newPicture (int width, int height);

} // namespace marl
