#pragma once

#include <juce_core/juce_core.h>

/*  What saved text must be before the framework's readers are given it. The XML parser recurses once
    per nested element, steps over a UTF-8 lead byte without looking at what follows it, and expands
    entities from a document type declaration; base64 decoding allocates whatever size the text
    announces. States and settings come from files and hosts that may be damaged or hostile, so
    each reader is asked first, and what fails is ignored as unreadable.
*/
namespace corvane
{
/** The longest text handed to the XML parser: far above any state or settings file written here. */
inline constexpr size_t maxXmlBytes = 1 << 20;

/** The deepest nesting of elements handed to the XML parser (a saved state nests two deep). */
inline constexpr int maxXmlDepth = 64;

/** True when every byte sequence in the text is a complete, shortest-form UTF-8 character of at
    most U+10FFFF that is not a surrogate. */
bool isValidUtf8 (const char* text, size_t numBytes);

/** Whether text (characters, entities, CDATA) may stand between the tags of a document.
    juce::XmlElement, writing a text node followed by an element that holds elements on one line
    (as PropertiesFile does with every XML value it loads), streams a null pointer as its line
    break; settings hold no text, so there it is refused. */
enum class XmlText { allowed, refused };

/** True when juce::XmlDocument may be given the text (up to its first NUL, if any) and will come
    back from it soon, having read nothing outside it: the text is at most maxXmlBytes of valid
    UTF-8 with no document type declaration, and either holds no '<' at all (a base64 string, a
    path: the parser finds nothing in it) or is one well-formed element nested at most
    maxXmlDepth deep, with only the predefined and numeric character entities, and comments (and
    text, if allowed) but no processing instructions inside it. */
bool isParsableXml (const char* text, size_t numBytes, XmlText textInside);

/** True when a settings file can be handed to juce::PropertiesFile: at most maxXmlBytes, and
    well-formed XML without text as isParsableXml describes it, after an optional UTF-8 byte order
    mark. Where there is no file, there is nothing to read: true. */
bool isReadableXmlFile (const juce::File& file);

/** The Standalone's settings file is parsed when it is opened: one that isReadableXmlFile refuses
    is moved aside first, to the same name with ".unreadable" added, so the program starts with its
    defaults (and the bytes are kept). Call it before the file is opened. */
void setAsideUnreadableSettingsFile (const juce::File& file);

/** Decodes the framework's base64 form ("<size>.<characters>", as MemoryBlock::toBase64Encoding
    writes it) into `destination`. False, with `destination` untouched, when the size is not plain
    decimal digits, is above INT_MAX, or is more than the characters that follow can hold. */
bool readBase64 (const juce::String& text, juce::MemoryBlock& destination);

/** The XML of a state written by copyXmlToBinary, read by getXmlFromBinary; null when the data is
    not that form, its text fails isParsableXml, or an element in it names an attribute twice. */
std::unique_ptr<juce::XmlElement> readPackedXml (const void* data, int sizeInBytes);
} // namespace corvane
