// The checks every saved text passes before the framework's readers see it: what they let through
// must be everything this plug-in and the framework write, and nothing the readers cannot take.

#include <gtest/gtest.h>

#include "CorvaneProcessor.h"
#include "HostileText.h"
#include "StateHooks.h"
#include "StateText.h"

#include <cstring>

namespace
{
bool parsable (const std::string& text) { return corvane::isParsableXml (text.data(), text.size(), corvane::XmlText::allowed); }

/** Elements `depth` deep, each holding `width` empty children at the bottom. */
std::string nested (int depth, int width = 0)
{
    return hostile::repeated ("<a x=\"1\">", depth) + hostile::repeated ("<b/>", width) + hostile::repeated ("</a>", depth);
}
} // namespace

TEST (StateText, Utf8IsCheckedByteForByte)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool valid;
    };

    const Case cases[] = {
        { "ASCII", "STATE", true },
        { "two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8", true },
        { "the last character there is", "\xf4\x8f\xbf\xbf", true },
        { "cut after a lead of two", "ab\xc3", false },
        { "cut after a lead of four", "ab\xf0\x9f\x8e", false },
        { "a continuation alone", "a\x80z", false },
        { "a lead followed by ASCII", "\xe2zz", false },
        { "overlong", "\xc0\xaf", false },
        { "overlong of three", "\xe0\x80\xaf", false },
        { "a surrogate", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "a byte no character begins with", "\xff", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (corvane::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.name;
}

TEST (StateText, XmlIsRefusedOnlyWhereTheParserCannotTakeIt)
{
    CorvaneProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const std::string written (static_cast<const char*> (state.getData()) + 8, state.getSize() - 9);

    juce::PropertySet settings;
    settings.setValue ("audioSetup", juce::parseXML (juce::String (juce::CharPointer_UTF8 ("<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Gerät &amp; ♪\"/>"))).get());
    settings.setValue ("filterState", state.toBase64Encoding());

    struct Case
    {
        const char* name;
        std::string text;
        bool parsable;
    };

    const Case cases[] = {
        { "a state as written", written, true },
        { "a value of the settings", settings.getValue ("audioSetup").toStdString(), true },
        { "base64", state.toBase64Encoding().toStdString(), true },
        { "empty", "", true },
        { "nested as deep as allowed", nested (corvane::maxXmlDepth, 200), true },
        { "one deeper", nested (corvane::maxXmlDepth + 1, 200), false },
        { "comments, CDATA and entities", "<?xml version=\"1.0\"?><!-- saved --><R a='&lt;&#10;&#x2603;'>" + nested (3, 80) + "<![CDATA[<<<]]>&amp;</R>", true },
        { "a path", "/home/singer/Corvane & co/state.bin", true },
        { "a few '<', not XML", "<<<< &<a>; <!-- ", false },
        { "an instruction inside an element, then text", "<R><?p?>text</R>", false },
        { "deep in an entity", hostile::deepEntityNesting (100), false },
        { "an unknown entity among many tags", "<R>" + nested (2, 80) + "&nbsp;</R>", false },
        { "a document type", hostile::selfReferringEntity(), false },
        { "a short document type", "<!DOCTYPE R><R/>", false },
        { "a cut character", hostile::endsInLeadByte (0xe2), false },
        { "longer than allowed", std::string (corvane::maxXmlBytes + 1, ' '), false },
        { "unclosed", "<R>" + nested (2, 80), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parsable (c.text), c.parsable) << c.name;

    // What follows a NUL is never read.
    const std::string afterNul = "<R/>" + std::string (1, '\0') + "\xff";
    EXPECT_TRUE (corvane::isParsableXml (afterNul.data(), afterNul.size(), corvane::XmlText::allowed));

    // Settings hold no text: a value with text in it is refused, one with none is not.
    EXPECT_FALSE (isReadableSettingsValue ("<X>text<Y><Z/></Y></X>"));
    EXPECT_FALSE (isReadableSettingsValue ("<X><![CDATA[a]]><Y><Z/></Y></X>"));
    EXPECT_TRUE (isReadableSettingsValue (settings.getValue ("audioSetup")));
    EXPECT_TRUE (isReadableSettingsValue ("<X>\n  <Y><Z/></Y>\n</X>"));
}

TEST (StateText, Base64SizesMustFitTheCharacters)
{
    for (const int size : { 0, 1, 2, 3, 4, 100, 1001 })
    {
        juce::MemoryBlock block ((size_t) size);
        juce::Random (7).fillBitsRandomly (block.getData(), block.getSize());
        juce::MemoryBlock decoded;
        ASSERT_TRUE (corvane::readBase64 (block.toBase64Encoding(), decoded)) << size;
        ASSERT_EQ (decoded.getSize(), block.getSize());
        EXPECT_TRUE (size == 0 || std::memcmp (decoded.getData(), block.getData(), block.getSize()) == 0) << size;
    }

    const char* refused[] = { "-1.AAAA", "2000000000.AAAA", "4294967297.AAAA", "4.AAA", "+3.AAAA", " 3.AAAA",
                              "3 .AAAA", ".AAAA", "AAAA", "", "99999999999.A" };

    for (const auto* text : refused)
    {
        juce::MemoryBlock destination ("kept", 4);
        EXPECT_FALSE (corvane::readBase64 (text, destination)) << text;
        EXPECT_EQ (destination, juce::MemoryBlock ("kept", 4)) << text;
    }
}

TEST (StateText, SettingsFilesAreReadableAsTheFrameworkWritesThem)
{
    juce::TemporaryFile temporary (".settings");
    const auto file = temporary.getFile();
    EXPECT_TRUE (corvane::isReadableXmlFile (file)) << "no file yet";

    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile settings (file, options);
        settings.setValue ("audioSetup", juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\"/>").get());
        settings.setValue ("filterState", juce::String::repeatedString ("ab", 6000));
        ASSERT_TRUE (settings.save());
    }
    EXPECT_TRUE (corvane::isReadableXmlFile (file)) << file.loadFileAsString();

    const auto write = [&file] (const std::string& text) { file.replaceWithData (text.data(), text.size()); };

    write ("\xef\xbb\xbf<PROPERTIES/>");
    EXPECT_TRUE (corvane::isReadableXmlFile (file)) << "a byte order mark";

    write ("<PROPERTIES>" + nested (100) + "</PROPERTIES>");
    EXPECT_FALSE (corvane::isReadableXmlFile (file));

    write ("<PROPERTIES/>" + std::string (1, '\0'));
    EXPECT_FALSE (corvane::isReadableXmlFile (file)) << "a NUL";

    // The parser first reads 8192 bytes alone: a character cut there is safe after the root's
    // start tag, not inside it.
    const auto cutAt8192 = [] (const std::string& head, const std::string& tail)
    {
        return head + std::string (8191 - head.size(), 'x') + "\xc3\xa9" + tail;
    };
    write (cutAt8192 ("<PROPERTIES><VALUE name=\"a\" val=\"", "\"/></PROPERTIES>"));
    EXPECT_TRUE (corvane::isReadableXmlFile (file));
    write (cutAt8192 ("<PROPERTIES a=\"", "\"/>"));
    EXPECT_FALSE (corvane::isReadableXmlFile (file));
}
