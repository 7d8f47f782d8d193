/*
 * Checks the defaults of a newly constructed processor through the text its parameters report.
 */
#include <gtest/gtest.h>

#include "CorvaneProcessor.h"

TEST (Parameters, FreshInstanceIsNeutralAtHalfBlendInInsert)
{
    CorvaneProcessor processor;
    auto& p = processor.parameters;

    auto* gear = p.getParameter ("gear");
    auto* blend = p.getParameter ("blend");
    auto* mode = p.getParameter ("mode");
    // These assertions end the test on a missing parameter, before the pointers are dereferenced
    // below.
    ASSERT_NE (gear, nullptr);
    ASSERT_NE (blend, nullptr);
    ASSERT_NE (mode, nullptr);

    EXPECT_EQ (gear->getCurrentValueAsText(), "N");
    EXPECT_EQ (blend->getCurrentValueAsText(), "50.0");
    EXPECT_EQ (mode->getCurrentValueAsText(), "Insert");
    EXPECT_EQ (gear->getName (32), "Gear");
    EXPECT_EQ (mode->getName (32), "Insert or send");
    // The order matters: the processor tests choose gears by index, with 0 for N and 6 for R.
    EXPECT_EQ (gear->getAllValueStrings(), juce::StringArray ({ "N", "1", "2", "3", "4", "5", "R" }));
}
