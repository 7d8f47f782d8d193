/*
 * Builds a store of arts from a table of compiled-in resources and shares one store per table
 * through a cache. fromSource splits each name with parseResourceName: the "common" and "art" json
 * resources become documents, and png ones fill the variant slot of their density. Only pointers
 * to the encoded bytes are kept, so pictures are not decoded until a drawing or decodeAhead asks.
 * ArtStoreCache hands out the stores under a lock and owns them for as long as it lives.
 */
namespace marl
{

static bool isScaleDigit (char c) noexcept    { return c >= '1' && c <= '3'; }

std::optional<ResourceName> parseResourceName (const std::string& name)
{
    const auto underscore = name.rfind ('_');

    if (underscore == std::string::npos || underscore == 0)
        return {};

    ResourceName result;
    result.extension = name.substr (underscore + 1);

    for (auto& c : result.extension)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

    auto base = name.substr (0, underscore);
    const auto length = base.size();

    // The underscore form has to be tried first: "knob_2x_png" has the base "knob_2x" and the stem
    // "knob", where the shorter form would leave "knob_".
    if (length >= 3 && base[length - 3] == '_' && isScaleDigit (base[length - 2]) && base[length - 1] == 'x')
    {
        result.scale = base[length - 2] - '0';
        base.resize (length - 3);
    }
    else if (length > 2 && isScaleDigit (base[length - 2]) && base[length - 1] == 'x')
    {
        result.scale = base[length - 2] - '0';
        base.resize (length - 2);
    }

    // "_2x_png" ends here, as nothing is left once the scale is cut off.
    if (base.empty())
        return {};

    result.stem = std::move (base);
    return result;
}

static void readDocuments (const ArtSource& source, const char* stem, ArtDescription& description)
{
    for (int i = 0; i < source.count; ++i)
    {
        const char* resourceName = source.names[i];

        if (resourceName == nullptr)
            continue;

        const auto parsed = parseResourceName (resourceName);

        if (! parsed || parsed->stem != stem || parsed->extension != "json")
            continue;

        int size = 0;
        const char* data = source.getResource (resourceName, size);

        if (data == nullptr || size <= 0)
            continue;

        auto parsedJson = juce::JSON::parse (juce::String::fromUTF8 (data, size));

        // Text that fails to parse or has no object at its root is skipped, since no path could be
        // followed into it.
        if (parsedJson.getDynamicObject() != nullptr)
            description.documents.push_back (std::move (parsedJson));
    }
}

std::unique_ptr<ArtStore> ArtStore::fromSource (const ArtSource& source)
{
    auto store = std::make_unique<ArtStore>();

    if (source.names == nullptr || source.count <= 0 || source.getResource == nullptr)
        return store;

    // The order matters: lookups start from the last document, so "art" has to be appended after
    // "common" to override it.
    readDocuments (source, "common", store->documents);
    readDocuments (source, "art", store->documents);

    for (int i = 0; i < source.count; ++i)
    {
        const char* resourceName = source.names[i];

        if (resourceName == nullptr)
            continue;

        const auto parsed = parseResourceName (resourceName);

        if (! parsed || parsed->extension != "png")
            continue;

        int size = 0;
        const char* data = source.getResource (resourceName, size);

        if (data == nullptr || size <= 0)
            continue;

        auto& art = store->arts[parsed->stem];

        if (art == nullptr)
            art = std::make_unique<Art>();

        // A later resource with the same stem and scale takes over the slot.
        auto& variant = art->variants[(size_t) parsed->scale];
        variant.bytes = data;
        variant.byteCount = size;
        variant.image = {};
        art->maxScale = std::max (art->maxScale, parsed->scale);
    }

    return store;
}

Art* ArtStore::find (const juce::String& name) const
{
    const auto found = arts.find (name.toStdString());

    if (found == arts.end() || found->second->maxScale == 0)
        return nullptr;

    return found->second.get();
}

void ArtStore::decodeAhead (float scale)
{
    for (auto& [name, art] : arts)
        art->decodeAhead (scale, decoding);
}

std::shared_ptr<ArtStoreCache> ArtStoreCache::instance()
{
    static juce::SpinLock instanceLock;
    static std::weak_ptr<ArtStoreCache> current;

    const juce::SpinLock::ScopedLockType sl (instanceLock);

    // The static reference is weak, so the cache goes when its last holder does and a later call
    // builds a new one; the lock keeps two threads from each making their own.
    if (auto live = current.lock())
        return live;

    auto created = std::make_shared<ArtStoreCache>();
    current = created;
    return created;
}

ArtStore* ArtStoreCache::storeFor (const ArtSource& source)
{
    const juce::ScopedLock sl (lock);
    auto& store = stores[static_cast<const void*> (source.names)];

    if (store == nullptr)
        store = ArtStore::fromSource (source);

    return store.get();
}

} // namespace marl
