/*
 * Creates the plugin instances being measured, plays looped signals through them and supplies the
 * timing and number helpers. makeUnit turns a role into a unit of one or two instances, and play
 * then runs them block by block. The unit itself keeps the frame count, the place in the signal
 * and any gear message still to be sent, so successive calls to play carry on where the last one
 * stopped.
 */
#include "BenchUnits.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace hostbench
{

const char* const corvaneUri = "https://mirrowen.audio/plugins/corvane";
const char* const calfUri = "http://calf.sourceforge.net/plugins/VintageDelay";
const char* const calfReverseUri = "http://calf.sourceforge.net/plugins/ReverseDelay";
const char* const zamUri = "urn:zamaudio:ZamDelay";
const char* const gearNames[7] = { "N", "1", "2", "3", "4", "5", "R" };

// Takes 0 to 6 only: 3 gives "gear 3", while 0 and 6 give plain "N" and "R".
std::string gearLabel (int g)
{
    return g == 0 || g == 6 ? gearNames[g] : std::string ("gear ") + gearNames[g];
}

namespace
{
    // Read in both directions, so a name from roleName is turned back into the same role by
    // roleFromName.
    const std::pair<Role, const char*> roleNames[] = {
        { Role::floor, "floor" }, { Role::calf, "calf" }, { Role::calfReverse, "calf-reverse" },
        { Role::zam, "zam" },     { Role::zamPair, "zam-pair" }, { Role::corvane, "corvane" },
    };
}

const char* roleName (Role role)
{
    for (const auto& [r, name] : roleNames)
        if (r == role)
            return name;
    return "?";
}

// On an unknown name, role is left as it was and false is returned.
bool roleFromName (const std::string& name, Role& role)
{
    for (const auto& [r, n] : roleNames)
    {
        if (name == n)
        {
            role = r;
            return true;
        }
    }
    return false;
}

const char* uriFor (Role role)
{
    switch (role)
    {
        case Role::floor:       return BENCH_COPY_URI;
        case Role::calf:        return calfUri;
        case Role::calfReverse: return calfReverseUri;
        case Role::zam:
        case Role::zamPair:     return zamUri;
        case Role::corvane:     return corvaneUri;
    }
    return "";
}

// A pair covers stereo with a plugin that has one audio input: play gives the left side to the
// first instance and the right side to the second.
int instancesFor (Role role)
{
    return role == Role::zamPair ? 2 : 1;
}

// Returns null if any instance fails, so callers must check. A pair is all or nothing: an instance
// already made is destroyed with the unit.
std::unique_ptr<Unit> makeUnit (std::string label, Role role, const World& world, UridMap& urids, int block, int build, int gear)
{
    auto unit = std::make_unique<Unit>();
    unit->label = std::move (label);
    unit->role = role;
    unit->build = build;
    unit->gear = gear;

    const LilvPlugin* plugin = world.find (uriFor (role));
    std::map<std::string, float> controls;
    if (role == Role::corvane)
    {
        // A gear port is set from the start; without one the gear goes in the first block's messages.
        if (world.hasInputPort (plugin, "gear"))
        {
            controls["gear"] = (float) gear;
        }
        else
        {
            unit->gearProperty = urids.map ((std::string (corvaneUri) + ":gear").c_str());
            unit->gearPending = true;
        }
    }
    for (int k = 0; k < instancesFor (role); ++k)
    {
        auto instance = std::make_unique<Instance> (world, plugin, urids, sampleRate, block, controls);
        if (! instance->ok())
        {
            std::fprintf (stderr, "  (%s not available: skipped)\n", unit->label.c_str());
            return nullptr;
        }
        unit->instances.push_back (std::move (instance));
    }
    return unit;
}

namespace
{
    /** Copies `count` samples of a looped signal starting at `position` into `out`. */
    void readLooped (const std::vector<float>& signal, size_t position, float* out, int count)
    {
        // With 1000 samples, position 900 and count 512, the first pass copies 100 and the second
        // 412 from the start. A block longer than the signal simply takes more passes. The signal
        // must not be empty, as the modulo would divide by zero.
        size_t done = 0;
        while (done < (size_t) count)
        {
            const size_t at = (position + done) % signal.size();
            const size_t n = std::min ((size_t) count - done, signal.size() - at);
            std::memcpy (out + done, signal.data() + at, n * sizeof (float));
            done += n;
        }
    }
}

void play (Unit& unit, const StereoSignal& signal, int block, long long frames, const Options& o, bool watch)
{
    // Only whole blocks are played, so frames is rounded up: 1000 frames at block 512 run as 1024.
    for (long long done = 0; done < frames; done += block)
    {
        BlockMessages messages;
        // Tests the unit's own frame count, so "once" means once in the unit's life, not once per
        // call.
        messages.position = o.positionEveryBlock || unit.frame == 0;
        messages.frame = unit.frame;
        messages.bpm = o.tempo;
        messages.sampleRate = sampleRate;
        if (unit.gearPending)
        {
            messages.setProperty = unit.gearProperty;
            messages.setValue = (float) unit.gear;
            // Cleared so that the gear is sent in one block only. Both instances of a pair still
            // get it, because they share this block's messages.
            unit.gearPending = false;
        }

        for (size_t k = 0; k < unit.instances.size(); ++k)
        {
            auto& instance = *unit.instances[k];
            if (instance.audioInputs() >= 2)
            {
                readLooped (signal.left, unit.position, instance.input (0), block);
                readLooped (signal.right, unit.position, instance.input (1), block);
            }
            else if (instance.audioInputs() == 1)
            {
                readLooped (k == 0 ? signal.left : signal.right, unit.position, instance.input (0), block);
            }
            instance.run (block, messages);

            // Tracks the largest difference between the first output and the first input across
            // all watched blocks; it stays at its starting value if the output merely repeats the
            // input.
            if (watch && instance.audioOutputs() > 0 && instance.audioInputs() > 0)
                for (int i = 0; i < block; ++i)
                    unit.largestChange = std::max (unit.largestChange, std::abs (instance.output (0)[i] - instance.input (0)[i]));
        }

        unit.frame += block;
        // Advances after all instances have run, so a pair hears the same stretch. It wraps at the
        // left side's length, so the right side must be equally long.
        unit.position = (unit.position + (size_t) block) % signal.left.size();
    }
}

// Counts CPU time of the calling thread alone, leaving out waiting and work done on other threads.
// Only the difference between two readings is meaningful.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// Taken by value because it is sorted here. An even count gives the upper middle value: 1, 2, 3, 4
// gives 3. NANs must be removed beforehand, since they break the ordering std::sort relies on.
double median (std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

std::string fixed (double v, int decimals)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string cell (double v, int decimals)
{
    return std::isnan (v) ? "-" : fixed (v, decimals);
}

} // namespace hostbench
