#pragma once

namespace marl
{

/** A product's table of compiled-in resources, as JUCE's binary data generator emits it.
    The address of the names array identifies the source. */
struct ArtSource
{
    using ResourceGetter = const char* (*) (const char* resourceName, int& sizeOut);

    const char* const* names = nullptr;
    int count = 0;
    ResourceGetter getResource = nullptr;
};

} // namespace marl
