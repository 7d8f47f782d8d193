#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

/** A small LV2 host on lilv, the way Linux hosts load plug-ins: it reads the bundles in one
    folder, maps URIs, and runs one plug-in with its ports connected by symbol. */
namespace lv2host
{
inline constexpr const char* pluginUri = "https://mirrowen.audio/plugins/corvane";

/** URIDs for one host. */
class UridMap
{
public:
    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;
    LV2_URID_Map* feature() { return &mapFeature; }

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
};

/** The lilv world of the build's LV2 folder. */
class World
{
public:
    explicit World (const std::string& bundleFolder);
    ~World();

    LilvWorld* get() const { return world; }
    const LilvPlugin* plugin (const char* uri = pluginUri) const;
    LilvNode* uri (const char* text) const { return lilv_new_uri (world, text); }

private:
    LilvWorld* world = nullptr;
};

/** A saved plug-in state: the properties its state interface stored. */
struct SavedState
{
    struct Property
    {
        std::vector<char> value;
        uint32_t type = 0, flags = 0;
    };
    std::map<uint32_t, Property> properties;
};

/** One running instance, its audio and control ports connected to buffers of its own. */
class Instance
{
public:
    /** maxBlockLength 0 offers neither bounded block length nor options, as some hosts do. */
    Instance (const World& world, UridMap& urids, double sampleRate, int maxBlockLength);
    ~Instance();

    bool valid() const { return instance != nullptr; }
    LV2_Handle handle() const { return lilv_instance_get_handle (instance); }

    float& control (const char* symbol);
    uint32_t portIndex (const char* symbol) const;

    /** Runs the plug-in over stereo input, in place, in blocks of the given length. */
    void process (std::vector<float>& left, std::vector<float>& right, int blockLength);

    /** Sets up the next run() as a host's audio thread does: connects the audio ports to these
        buffers (inputs, then outputs, as many as the plug-in has) and fills the atom input with the
        transport at this tempo, or leaves it empty when bpm is 0. */
    void prepareRun (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, double bpm);

    /** One call of the plug-in's run(), and nothing else. */
    void run (uint32_t frames) { lilv_instance_run (instance, frames); }

    SavedState save() const;
    void restore (const SavedState& state) const;

private:
    const LilvPlugin* plugin;
    UridMap& urids;
    LilvInstance* instance = nullptr;
    std::map<std::string, uint32_t> indexBySymbol;
    std::map<uint32_t, float> controls;
    std::vector<std::vector<float>> audio;
    std::vector<uint32_t> audioInputs, audioOutputs;
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<bool> atomIsInput;
    std::vector<int32_t> optionValues;
    LV2_Atom_Forge forge {};
    LV2_URID timePosition = 0, timeBeatsPerMinute = 0, timeSpeed = 0, atomChunk = 0;
};
} // namespace lv2host
