#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** Saved text shaped to break readers: the cases the state tests and the fuzz targets share. */
namespace hostile
{
inline std::string repeated (const std::string& piece, int times)
{
    std::string result;
    result.reserve (piece.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}

/** A "STATE" with elements nested `levels` deep inside it. */
inline std::string deepNesting (int levels)
{
    return "<STATE>" + repeated ("<a>", levels) + repeated ("</a>", levels) + "</STATE>";
}

/** Nesting the parser finds inside an unknown entity's name, which it reads as XML. */
inline std::string deepEntityNesting (int levels)
{
    return "<STATE>&" + repeated ("<a>", levels) + ";</STATE>";
}

/** A state whose text ends in the first byte of a character, or in a byte that begins none. */
inline std::string endsInLeadByte (unsigned char lead)
{
    return "<STATE corvaneStateVersion=\"2\"><PARAM id=\"gear\" value=\"3\"/>" + std::string (1, (char) lead);
}

/** An entity defined in terms of itself. */
inline std::string selfReferringEntity()
{
    return "<!DOCTYPE STATE [<!ENTITY a \"&a;\">]><STATE corvaneStateVersion=\"2\"><PARAM id=\"gear\" value=\"&a;\"/></STATE>";
}

/** Entities that double ten times over. */
inline std::string doublingEntities()
{
    std::string dtd = "<!DOCTYPE STATE [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 10; ++i)
        dtd += "<!ENTITY e" + std::to_string (i) + " \"&e" + std::to_string (i - 1) + ";&e" + std::to_string (i - 1) + ";\">";
    return dtd + "]><STATE><PARAM id=\"gear\" value=\"&e10;\"/></STATE>";
}

/** Text in copyXmlToBinary's packed form, with the given value in its length field. */
inline std::vector<char> packed (const std::string& text, int64_t lengthField)
{
    const auto field = [] (uint32_t value)
    {
        std::string bytes;
        for (int i = 0; i < 4; ++i)
            bytes += (char) ((value >> (8 * i)) & 0xff);
        return bytes;
    };

    const auto block = field (0x21324356) + field ((uint32_t) lengthField) + text + std::string (1, '\0');
    return { block.begin(), block.end() };
}

inline std::vector<char> packed (const std::string& text) { return packed (text, (int64_t) text.size()); }

struct Case
{
    const char* name;
    std::vector<char> data;
};

/** Every hostile shape, packed as a state; none of them is a state that can be read. */
inline std::vector<Case> packedStates()
{
    const std::string readable = "<STATE corvaneStateVersion=\"2\"><PARAM id=\"gear\" value=\"3\"/></STATE>";
    return {
        { "nested 100000 deep", packed (deepNesting (100000)) },
        { "nested 100000 deep in an entity", packed (deepEntityNesting (100000)) },
        { "ends in the lead byte of two", packed (endsInLeadByte (0xc3)) },
        { "ends in the lead byte of three", packed (endsInLeadByte (0xe2)) },
        { "ends in the lead byte of four", packed (endsInLeadByte (0xf0)) },
        { "ends in a byte that leads nothing", packed (endsInLeadByte (0xff)) },
        { "an instruction, then text, inside an element", packed ("<STATE corvaneStateVersion=\"2\"><?p?>text<PARAM id=\"gear\" value=\"3\"/></STATE>") },
        { "an attribute named twice", packed ("<STATE corvaneStateVersion=\"2\"><PARAM id=\"gear\" value=\"3\" id=\"mode\"/></STATE>") },
        { "an entity defined by itself", packed (selfReferringEntity()) },
        { "entities doubling ten times", packed (doublingEntities()) },
        { "length field negative", packed (readable, -1) },
        { "length field zero", packed (readable, 0) },
        { "length field past the data", packed (readable.substr (0, 40), 0x7fffffff) },
    };
}
} // namespace hostile
