#pragma once

// A minimal LV2 host on lilv: loads plug-ins from bundles or the system's LV2 path, offers the
// features a plug-in host offers (URID map, options, bounded block length), and runs an instance
// block by block with its control ports at their defaults, an atom input sequence written by the
// host each block and an atom output the host empties each block.
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hostbench
{

/** URIs to integers, shared by every instance the host makes. */
class UridMap
{
public:
    UridMap();
    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map mapFeature {};
    LV2_URID_Unmap unmapFeature {};

private:
    std::mutex lock;
    std::vector<std::string> uris;
};

/** One lilv world: the system's plug-ins, or the plug-ins of chosen bundles only (several bundles
    that hold the same plug-in each need a world of their own). */
class World
{
public:
    /** The system's LV2 path plus the given bundle folders. */
    static std::unique_ptr<World> system (const std::vector<std::string>& extraBundles);
    /** Only the given bundle folder. */
    static std::unique_ptr<World> bundle (const std::string& folder);

    ~World();

    /** The plug-in with this URI, or null. */
    const LilvPlugin* find (const std::string& uri) const;
    /** Whether the plug-in has an input port with this symbol. */
    bool hasInputPort (const LilvPlugin* plugin, const std::string& symbol) const;
    LilvWorld* get() const { return world; }

private:
    World();
    void loadBundle (const std::string& folder);

    LilvWorld* world = nullptr;
};

/** What the host writes into an instance's atom input at the start of a block. */
struct BlockMessages
{
    bool position = false;    // a time:Position with the tempo
    long long frame = 0;      // transport frame of the block's first sample
    double bpm = 120.0;
    double sampleRate = 48000.0;

    LV2_URID setProperty = 0; // a patch:Set of this property, when not 0
    float setValue = 0.0f;
};

/** One instance of a plug-in, its ports wired to the host's own buffers. */
class Instance
{
public:
    /** Instantiates and activates; `controls` overrides control input defaults by port symbol.
        Check ok() afterwards. */
    Instance (const World& world, const LilvPlugin* plugin, UridMap& urids, double sampleRate,
              int blockSize, const std::map<std::string, float>& controls);
    ~Instance();

    bool ok() const { return instance != nullptr; }
    int audioInputs() const { return (int) audioIn.size(); }
    int audioOutputs() const { return (int) audioOut.size(); }
    bool hasControl (const std::string& symbol) const;
    bool hasAtomInput() const { return atomIn >= 0; }

    /** Input samples of channel ch for the next run (blockSize long). */
    float* input (int ch) { return inputs[(size_t) ch].data(); }
    const float* output (int ch) const { return outputs[(size_t) ch].data(); }

    /** Writes the block's messages, runs `frames` samples and empties the atom output. */
    void run (int frames, const BlockMessages& messages);

private:
    void writeMessages (const BlockMessages& messages);

    UridMap& urids;
    LilvInstance* instance = nullptr;
    int blockSize = 0;

    std::vector<uint32_t> audioIn, audioOut;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float> controlValues;              // one per port (unused for other kinds)
    std::map<std::string, uint32_t> controlPorts;  // input control ports by symbol
    int atomIn = -1;
    std::vector<uint64_t> atomInBuffer;                 // 8-byte aligned atom storage
    std::vector<std::vector<uint64_t>> atomOutputs;     // emptied before each run
    std::vector<std::vector<uint64_t>> spareBuffers;    // ports of kinds the host does not use

    int32_t maxBlock = 0, minBlock = 1, sequenceSize = 0;
    float rate = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    LV2_Atom_Forge forge {};
    struct
    {
        bool valid = false, position = false;
        LV2_Atom_Long* frame = nullptr;
        LV2_Atom_Long* bar = nullptr;
        LV2_Atom_Float* barBeat = nullptr;
        LV2_Atom_Double* beat = nullptr;
        LV2_Atom_Float* bpm = nullptr;
    } forged; // the input sequence as last written, for changing its values in place
    struct
    {
        LV2_URID chunk, sequence, position, frame, speed, bar, barBeat, beat, beatUnit, beatsPerBar,
                 beatsPerMinute, patchSet, property, value;
    } ids {};
};

} // namespace hostbench
