#include <gtest/gtest.h>

#include "CorvaneProcessor.h"
#include "HostileText.h"
#include "StateText.h"

namespace
{
float valueOf (CorvaneProcessor& p, const char* id)
{
    return p.parameters.getParameter (id)->convertFrom0to1 (p.parameters.getParameter (id)->getValue());
}

void setValue (CorvaneProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

juce::MemoryBlock stateBlob (const juce::String& xmlText)
{
    auto xml = juce::parseXML (xmlText);
    juce::MemoryBlock block;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

void load (CorvaneProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

juce::String stateXml (const juce::String& rootAttributes, const juce::String& gearValue)
{
    return "<STATE " + rootAttributes + "><PARAM id=\"gear\" value=\"" + gearValue
           + "\"/><PARAM id=\"blend\" value=\"25\"/><PARAM id=\"mode\" value=\"1\"/></STATE>";
}
} // namespace

TEST (SavedState, RoundTripKeepsTheThreeValuesAndWritesVersionTwo)
{
    CorvaneProcessor source;
    setValue (source, "gear", 4.0f);
    setValue (source, "blend", 33.3f);
    setValue (source, "mode", 1.0f);

    juce::MemoryBlock block;
    source.getStateInformation (block);

    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "STATE");
    EXPECT_EQ (xml->getStringAttribute ("corvaneStateVersion"), "2");

    CorvaneProcessor restored;
    load (restored, block);
    EXPECT_EQ (valueOf (restored, "gear"), 4.0f);
    EXPECT_NEAR (valueOf (restored, "blend"), 33.3f, 1e-4f);
    EXPECT_EQ (valueOf (restored, "mode"), 1.0f);
    EXPECT_FALSE (restored.parameters.state.hasProperty ("corvaneStateVersion"));
}

TEST (SavedState, EarlierLayoutLoadsToTheSameGear)
{
    struct Case
    {
        juce::String rootAttributes, gearValue;
        float expectedChoice;
    };

    const Case cases[] = {
        { "", "0", 1.0f },                                 // old "1"
        { "", "5", 6.0f },                                 // old "R"
        { "", "-1", 1.0f },                                // clamped up
        { "", "9", 6.0f },                                 // clamped down
        { "", "2.6", 4.0f },                               // rounds to old "4"... index 3 + 1
        { "", "2.5", 3.0f },                               // halves to even: 2, then + 1
        { "corvaneStateVersion=\"1\"", "3", 4.0f },        // explicit old version
        { "corvaneStateVersion=\"2\"", "0", 0.0f },        // current layout: N stays N
        { "corvaneStateVersion=\"2\"", "6", 6.0f },
        { "corvaneStateVersion=\"7\"", "2", 2.0f },        // newer versions are not migrated
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.rootAttributes + " gear=" + c.gearValue).toStdString());
        CorvaneProcessor p;
        load (p, stateBlob (stateXml (c.rootAttributes, c.gearValue)));
        EXPECT_EQ (valueOf (p, "gear"), c.expectedChoice);
        EXPECT_EQ (valueOf (p, "blend"), 25.0f);
        EXPECT_EQ (valueOf (p, "mode"), 1.0f);
        EXPECT_FALSE (p.parameters.state.hasProperty ("corvaneStateVersion"));
    }
}

TEST (SavedState, ObsoleteAttributesAreDropped)
{
    CorvaneProcessor p;
    load (p, stateBlob (stateXml ("singerLevelDb=\"-12\" singerSeconds=\"0.4\" corvaneStateVersion=\"2\"", "3")));
    EXPECT_EQ (valueOf (p, "gear"), 3.0f);
    EXPECT_FALSE (p.parameters.state.hasProperty ("singerLevelDb"));
    EXPECT_FALSE (p.parameters.state.hasProperty ("singerSeconds"));
}

TEST (SavedState, GearWithoutValueIsLeftAlone)
{
    CorvaneProcessor p;
    setValue (p, "gear", 5.0f);
    load (p, stateBlob ("<STATE><PARAM id=\"gear\"/><PARAM id=\"blend\" value=\"70\"/></STATE>"));
    EXPECT_EQ (valueOf (p, "gear"), 0.0f) << "a parameter without a value takes its default";
    EXPECT_EQ (valueOf (p, "blend"), 70.0f);
}

TEST (SavedState, UnreadableDataChangesNothing)
{
    juce::Random random (1234);

    std::vector<juce::MemoryBlock> blobs;
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock block ((size_t) random.nextInt (300));
        random.fillBitsRandomly (block.getData(), block.getSize());
        blobs.push_back (block);
    }
    blobs.push_back (stateBlob ("<OTHER><PARAM id=\"gear\" value=\"3\"/></OTHER>"));
    blobs.push_back (juce::MemoryBlock ("<STATE><PARAM id=\"gear\" value=\"3\"/></STATE>", 44));
    blobs.push_back ({});

    for (const auto& block : blobs)
    {
        CorvaneProcessor p;
        setValue (p, "gear", 2.0f);
        setValue (p, "blend", 61.0f);
        setValue (p, "mode", 1.0f);
        load (p, block);
        EXPECT_EQ (valueOf (p, "gear"), 2.0f);
        EXPECT_EQ (valueOf (p, "blend"), 61.0f);
        EXPECT_EQ (valueOf (p, "mode"), 1.0f);
    }
}

// Damaged and hostile text is ignored before the XML parser sees it: nesting it would recurse
// into without bound (a stack overflow), a character cut off at the end (the parser reads past
// the text), entities that expand themselves, length fields that lie.
TEST (SavedState, HostileTextChangesNothing)
{
    for (const auto& c : hostile::packedStates())
    {
        SCOPED_TRACE (c.name);
        CorvaneProcessor p;
        setValue (p, "gear", 2.0f);
        setValue (p, "blend", 61.0f);
        p.setStateInformation (c.data.data(), (int) c.data.size());
        EXPECT_EQ (valueOf (p, "gear"), 2.0f);
        EXPECT_EQ (valueOf (p, "blend"), 61.0f);
        EXPECT_EQ (valueOf (p, "mode"), 0.0f);
    }
}

// A state is taken only when its save, with every '<' written as "&lt;", still reads back:
// otherwise a long state would load once and save as one that never loads again.
TEST (SavedState, WhatLoadsSavesAsAStateThatLoads)
{
    const auto withNote = [] (size_t noteLength)
    {
        const auto bytes = hostile::packed ("<STATE corvaneStateVersion=\"2\" note=\"" + std::string (noteLength, '<')
                                            + "\"><PARAM id=\"gear\" value=\"4\"/></STATE>");
        return juce::MemoryBlock (bytes.data(), bytes.size());
    };

    const auto longest = corvane::maxXmlBytes / 4 - 200;
    CorvaneProcessor first;
    load (first, withNote (longest));
    EXPECT_EQ (valueOf (first, "gear"), 4.0f);

    juce::MemoryBlock saved;
    first.getStateInformation (saved);
    EXPECT_GT (saved.getSize(), 4 * longest) << "every '<' written as an entity";
    CorvaneProcessor again;
    load (again, saved);
    EXPECT_EQ (valueOf (again, "gear"), 4.0f);

    // Readable, but its save would not be.
    CorvaneProcessor tooLong;
    load (tooLong, withNote (corvane::maxXmlBytes / 4 + 200));
    EXPECT_EQ (valueOf (tooLong, "gear"), 0.0f);
}

TEST (SavedState, ValuesThatAreNotFiniteNumbersNeverReachTheAudio)
{
    const char* values[] = { "nan", "inf", "-inf", "1e999", "abc", "", "-7", "12345" };

    for (const auto* value : values)
    {
        SCOPED_TRACE (value);
        CorvaneProcessor p;
        const juce::String v (value);
        load (p, stateBlob ("<STATE corvaneStateVersion=\"2\"><PARAM id=\"gear\" value=\"" + v
                            + "\"/><PARAM id=\"blend\" value=\"" + v + "\"/><PARAM id=\"mode\" value=\"" + v
                            + "\"/></STATE>"));

        for (const auto* id : { "gear", "blend", "mode" })
        {
            const auto x = valueOf (p, id);
            EXPECT_TRUE (std::isfinite (x)) << id;
            EXPECT_GE (x, p.parameters.getParameterRange (id).start) << id;
            EXPECT_LE (x, p.parameters.getParameterRange (id).end) << id;
        }

        // Whatever gear that left, run it with a loud input: the output stays finite.
        setValue (p, "gear", 5.0f);
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 200; ++block)
        {
            for (int i = 0; i < 512; ++i)
                buffer.setSample (0, i, std::sin ((float) (block * 512 + i) * 0.05f)), buffer.setSample (1, i, buffer.getSample (0, i));
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
    }
}
