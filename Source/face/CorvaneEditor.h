#pragma once

#include <marl/marl.h>

class CorvaneProcessor;

/** The plug-in's editor window: the art framework's letterboxed editor base with the product's
    resource table and its 720 x 480 design. The face's controls are placed in layoutContent. */
class CorvaneEditor : public marl::EditorBase
{
public:
    explicit CorvaneEditor (CorvaneProcessor&);
    ~CorvaneEditor() override;

    /** The product's compiled-in resources. */
    static marl::ArtSource artSource();

    static constexpr int designWidth = 720;
    static constexpr int designHeight = 480;

private:
    CorvaneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneEditor)
};
