#include "StateText.h"

#include "StateHooks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace corvane
{
namespace
{
/** Steps through XML text the way juce::XmlDocument reads it, without recursion, and refuses
    whatever it does not follow exactly (so that what it accepts nests as deep as it counted). */
class XmlShape
{
public:
    XmlShape (const char* textToRead, size_t numBytes, XmlText textInside)
        : start (textToRead), end (textToRead + numBytes), p (textToRead), textAllowed (textInside == XmlText::allowed) {}

    /** True for one well-formed root element. What follows the root is never read by the parser. */
    bool check()
    {
        skipProlog();
        return ! failed && startsWith ("<") && elements();
    }

    /** Where the root's start tag ends, as a byte offset, after a successful check(). */
    size_t rootTagEnd() const { return rootTagEndOffset; }

private:
    const char* const start;
    const char* const end;
    const char* p;
    const bool textAllowed;
    bool failed = false;
    size_t rootTagEndOffset = 0;

    bool atEnd() const { return p >= end; }

    bool startsWith (const char* s) const
    {
        const auto n = std::strlen (s);
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    /** Moves past the next occurrence of `s`; false when there is none. */
    bool skipPast (const char* s)
    {
        const auto n = std::strlen (s);
        const auto* found = std::search (p, end, s, s + n);

        if (found == end)
            return false;

        p = found + n;
        return true;
    }

    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // The parser's name characters below 128; a name with any other character is refused.
    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == ':' || c == '.';
    }

    void skipSpace()
    {
        while (! atEnd() && isSpace (*p))
            ++p;
    }

    bool name()
    {
        const auto* first = p;
        while (! atEnd() && isNameChar (*p))
            ++p;
        return p != first;
    }

    // Whitespace, comments and processing instructions (the XML declaration is one) before the root.
    void skipProlog()
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<?"))
            {
                p += 2;
                failed = ! skipPast ("?>");
            }
            else if (startsWith ("<!--"))
            {
                p += 4;
                failed = ! skipPast ("-->");
            }
            else
            {
                return;
            }

            if (failed)
                return;
        }
    }

    static bool isDigit (char c) { return c >= '0' && c <= '9'; }

    static int hexValue (char c)
    {
        if (isDigit (c)) return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // At '&': one of the five predefined entities, or a character by its number.
    bool entity()
    {
        ++p;

        for (const auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWith (named))
            {
                p += std::strlen (named);
                return true;
            }
        }

        if (! startsWith ("#"))
            return false;

        ++p;
        const bool hex = startsWith ("x") || startsWith ("X");
        if (hex)
            ++p;

        uint32_t code = 0;
        int digits = 0;

        for (; ! atEnd() && *p != ';'; ++p, ++digits)
        {
            const auto value = hex ? hexValue (*p) : (isDigit (*p) ? *p - '0' : -1);
            if (value < 0 || digits >= (hex ? 6 : 7))
                return false;
            code = code * (hex ? 16u : 10u) + (uint32_t) value;
        }

        if (atEnd() || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        ++p;
        return true;
    }

    bool quotedValue()
    {
        const auto quote = *p++;

        while (! atEnd())
        {
            if (*p == quote)
            {
                ++p;
                return true;
            }

            if (*p == '&')
            {
                if (! entity())
                    return false;
            }
            else
            {
                ++p;
            }
        }

        return false;
    }

    // At '<' of a start tag: its name and attributes. Sets `opened` when the element has content.
    bool startTag (bool& opened)
    {
        ++p;
        if (! name())
            return false;

        for (;;)
        {
            skipSpace();

            if (atEnd())
                return false;

            if (startsWith ("/>"))
            {
                p += 2;
                opened = false;
                return true;
            }

            if (*p == '>')
            {
                ++p;
                opened = true;
                return true;
            }

            if (! name())
                return false;

            skipSpace();
            if (atEnd() || *p != '=')
                return false;

            ++p;
            skipSpace();
            if (atEnd() || (*p != '"' && *p != '\''))
                return false;

            if (! quotedValue())
                return false;
        }
    }

    // At '<' of the root: the root and everything inside it, the open elements counted.
    bool elements()
    {
        int depth = 0;

        for (;;)
        {
            bool opened = false;
            if (! startTag (opened))
                return false;

            if (depth == 0)
                rootTagEndOffset = (size_t) (p - start);

            if (! opened)
            {
                if (depth == 0)
                    return true;
            }
            else if (++depth > maxXmlDepth)
            {
                return false;
            }

            // The content of the innermost open element, up to its next child's start tag.
            for (;;)
            {
                if (atEnd())
                    return false;

                if (*p == '&')
                {
                    if (! textAllowed || ! entity())
                        return false;
                    continue;
                }

                if (*p != '<')
                {
                    if (! textAllowed && ! isSpace (*p))
                        return false;
                    ++p;
                    continue;
                }

                if (startsWith ("<!--"))
                {
                    p += 4;
                    if (! skipPast ("-->"))
                        return false;
                    continue;
                }

                if (startsWith ("<![CDATA["))
                {
                    if (! textAllowed)
                        return false;
                    p += 9;
                    if (! skipPast ("]]>"))
                        return false;
                    continue;
                }

                if (startsWith ("</"))
                {
                    p += 2;
                    if (! name())
                        return false;
                    skipSpace();
                    if (atEnd() || *p != '>')
                        return false;
                    ++p;

                    if (--depth == 0)
                        return true;
                    continue;
                }

                break; // a child's start tag
            }
        }
    }
};

// JUCE's XmlElement keeps every attribute it reads, a repeated name too; getStringAttribute finds
// the first and ValueTree::fromXml keeps the last, so such a state would load as one thing and save
// as another. The nesting is bounded before this is asked.
bool namesAnAttributeTwice (const juce::XmlElement& element)
{
    std::vector<juce::String> names;
    names.reserve ((size_t) element.getNumAttributes());
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.push_back (element.getAttributeName (i));

    std::sort (names.begin(), names.end());
    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return true;

    for (const auto* child : element.getChildIterator())
        if (namesAnAttributeTwice (*child))
            return true;

    return false;
}

size_t lengthUpToNul (const char* text, size_t numBytes)
{
    const auto* nul = static_cast<const char*> (std::memchr (text, 0, numBytes));
    return nul != nullptr ? (size_t) (nul - text) : numBytes;
}

bool containsDoctype (const char* text, size_t numBytes)
{
    static constexpr char doctype[] = "<!DOCTYPE";
    return std::search (text, text + numBytes, doctype, doctype + sizeof (doctype) - 1) != text + numBytes;
}

// The parser reads the first 8192 bytes of a file alone to find the root's name, and steps past a
// character cut off there until it reaches the root's start tag.
constexpr size_t outerElementBytes = 8192;
} // namespace

bool isValidUtf8 (const char* text, size_t numBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        uint32_t code = 0;

        if (lead >= 0xc2 && lead <= 0xdf)      { length = 2; code = lead & 0x1fu; }
        else if (lead >= 0xe0 && lead <= 0xef) { length = 3; code = lead & 0x0fu; }
        else if (lead >= 0xf0 && lead <= 0xf4) { length = 4; code = lead & 0x07u; }
        else return false;

        if (numBytes - i < length)
            return false;

        for (size_t k = 1; k < length; ++k)
        {
            const auto next = bytes[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3fu);
        }

        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10ffff))
            || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += length;
    }

    return true;
}

bool isParsableXml (const char* text, size_t numBytes, XmlText textInside)
{
    if (text == nullptr || numBytes > maxXmlBytes)
        return false;

    const auto length = lengthUpToNul (text, numBytes);

    if (! isValidUtf8 (text, length) || containsDoctype (text, length))
        return false;

    // Without a '<' the parser finds no element and stops. With one, it must be well-formed: the
    // parser nests as deep as the text does, and it never finishes when a processing
    // instruction inside an element is followed by text (it steps over the instruction, steps
    // back to read the text, and meets the instruction again).
    if (std::find (text, text + length, '<') == text + length)
        return true;

    return XmlShape (text, length, textInside).check();
}

bool isReadableXmlFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;

    if (file.getSize() > (juce::int64) maxXmlBytes)
        return false;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return false;

    auto* text = static_cast<const char*> (data.getData());
    auto length = data.getSize();

    if (length >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        length -= 3;
    }

    // The parser reads the file up to its first NUL, which a well-formed file does not have.
    if (lengthUpToNul (text, length) != length || ! isValidUtf8 (text, length) || containsDoctype (text, length))
        return false;

    XmlShape shape (text, length, XmlText::refused);
    if (! shape.check())
        return false;

    // A character cut off where the first read ends must come after the root's start tag.
    const auto cut = outerElementBytes - (size_t) (text - static_cast<const char*> (data.getData()));
    const bool cutInsideACharacter = length > cut && (static_cast<unsigned char> (text[cut]) & 0xc0) == 0x80;
    return ! cutInsideACharacter || shape.rootTagEnd() <= cut;
}

void setAsideUnreadableSettingsFile (const juce::File& file)
{
    if (! isReadableXmlFile (file))
        file.moveFileTo (file.getSiblingFile (file.getFileName() + ".unreadable"));
}

bool readBase64 (const juce::String& text, juce::MemoryBlock& destination)
{
    const auto dot = text.indexOfChar ('.');

    if (dot <= 0 || dot > 10)
        return false;

    const auto digits = text.substring (0, dot);

    if (! digits.containsOnly ("0123456789"))
        return false;

    // Every character after the dot carries at most six bits.
    const auto size = digits.getLargeIntValue();
    const auto characters = (juce::int64) text.length() - dot - 1;

    if (size > std::numeric_limits<int>::max() || size > characters * 6 / 8)
        return false;

    juce::MemoryBlock decoded;
    if (! decoded.fromBase64Encoding (text))
        return false;

    destination.swapWith (decoded);
    return true;
}

std::unique_ptr<juce::XmlElement> readPackedXml (const void* data, int sizeInBytes)
{
    // copyXmlToBinary's form: a magic number, the text's length, the text.
    constexpr juce::uint32 packedXmlMagic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != packedXmlMagic)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0 || ! isParsableXml (bytes + 8, (size_t) std::min (sizeInBytes - 8, length), XmlText::allowed))
        return {};

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && namesAnAttributeTwice (*xml))
        return {};

    return xml;
}
} // namespace corvane

bool isReadableSettingsValue (const juce::String& value)
{
    return corvane::isParsableXml (value.toRawUTF8(), value.getNumBytesAsUTF8(), corvane::XmlText::refused);
}

bool readBase64Block (const juce::String& text, juce::MemoryBlock& destination)
{
    return corvane::readBase64 (text, destination);
}
