#pragma once

namespace marl
{

/** A resource name taken apart: "boot1x_png" is stem "boot", scale 1, extension "png". */
struct ResourceName
{
    std::string stem;
    int scale = 1;
    std::string extension;
};

/** Splits a generated resource name into stem, scale and extension; nothing when the stem is empty
    or the name has no underscore after its first character. */
std::optional<ResourceName> parseResourceName (const std::string& name);

/** All pictures and description documents of one resource table. */
struct ArtStore
{
    /** Every picture found, by art name. */
    std::map<std::string, std::unique_ptr<Art>> arts;
    /** The description documents, the family's "common" first and the product's "art" after it. */
    ArtDescription documents;

    /** Reads a resource table: documents and the encoded bytes of the pictures (nothing decoded). */
    static std::unique_ptr<ArtStore> fromSource (const ArtSource& source);

    /** The art of that name when it has at least one variant, else null. */
    Art* find (const juce::String& name) const;

    /** Starts decoding every picture at the density a drawing at this scale will ask for, on the
        store's decoding thread; the first drawing of each takes it from there. */
    void decodeAhead (float scale);

    /** Decodes pictures ahead of their first drawing (destroyed first: waits for what runs). */
    DecodeQueue decoding;
};

/** The process-wide cache of stores, one per resource table, alive while any editor holds it. */
class ArtStoreCache
{
public:
    /** The live cache if any holder still has one, otherwise a new, empty cache. */
    static std::shared_ptr<ArtStoreCache> instance();

    /** The store of that source, built on its first request; valid while the cache lives. */
    ArtStore* storeFor (const ArtSource& source);

private:
    juce::CriticalSection lock;
    std::map<const void*, std::unique_ptr<ArtStore>> stores;
};

} // namespace marl
