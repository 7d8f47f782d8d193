#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
