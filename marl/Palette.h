#pragma once

namespace marl
{

/** The library's fixed colours, shared by the widgets, the look-and-feel, the editor base and faces. */
struct Palette
{
    static inline const juce::Colour background { 0xff1f1d1b };
    static inline const juce::Colour surface    { 0xff2a2724 };
    static inline const juce::Colour line       { 0xff4a453f };
    static inline const juce::Colour text       { 0xfff2e9dc };
    static inline const juce::Colour textDim    { 0xff9a918a };
    static inline const juce::Colour accent     { 0xffff7a3d };
    static inline const juce::Colour accentDeep { 0xff8a4a2a };
    static inline const juce::Colour green      { 0xff7ed07e };
    static inline const juce::Colour amber      { 0xffffc857 };
};

} // namespace marl
