#include "RenderOptions.h"
#include "OutputFile.h"

#include "GearVoicing.h"

namespace corvane::render
{

int parseGear (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();

    if (t == "N")
        return 0;
    if (t == "R")
        return 6;
    if (t.length() == 1 && t[0] >= '1' && t[0] <= '5')
        return static_cast<int> (t[0]) - '0';

    return -1;
}

juce::String usage()
{
    return "usage: corvane-render (INPUT | --generate impulse|burst|phrase|note) -o OUTPUT.wav|-\n"
           "         [--gear N|1-5|R] [--blend 0..100] [--mode insert|send] [--tempo BPM]\n"
           "         [--block SAMPLES] [--rate HZ] [--tail SECONDS] [--automate T:GEAR,T:GEAR,...]\n"
           "       corvane-render --help | --version\n"
           "\n"
           "Runs Corvane over the input (WAV, AIFF, FLAC or Ogg Vorbis) and writes the result as a\n"
           "32-bit float WAV file; -o - writes it to standard output.\n"
           "  --gear      gear to use from the start (default 3)\n"
           "  --blend     heater position, 0 cold .. 50 the gear's level .. 100 hot (default 50)\n"
           "  --mode      insert: the voice and its echoes; send: echoes only (default insert)\n"
           "  --tempo     host tempo in BPM for the tempo-based gears, 40 to 300 (default 120);\n"
           "              a tempo outside plays at 40 or 300, with a warning\n"
           "  --block     host block size in samples (default 512)\n"
           "  --rate      sample rate of a generated input, 8000 to 384000 (default 48000);\n"
           "              an input file plays at its own rate\n"
           "  --tail      seconds of silence appended so the echoes ring out (default 6)\n"
           "  --automate  gear changes over time, e.g. 0:3,2.5:4,4:R\n";
}

namespace
{
    bool parseNumber (const juce::String& text, double& value)
    {
        const auto t = text.trim();

        if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
            return false;

        value = t.getDoubleValue();
        return std::isfinite (value);
    }
}

std::optional<RenderOptions> parseOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    bool haveInput = false, haveOutput = false, rateGiven = false;

    auto fail = [&error] (const juce::String& message) -> std::optional<RenderOptions>
    {
        error = message;
        return std::nullopt;
    };

    static const juce::StringArray optionsWithValue { "-o", "--output", "--generate", "--gear", "--blend", "--mode",
                                                      "--tempo", "--block", "--rate", "--tail", "--automate" };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "-h" || arg == "--help")
            return fail ("help");

        if (arg == "--version")
            return fail ("version");

        if (! arg.startsWith ("-"))
        {
            if (haveInput)
                return fail ("more than one input given ('" + arg + "')");
            o.input = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
            haveInput = true;
            continue;
        }

        if (! optionsWithValue.contains (arg))
            return fail ("unknown option " + arg);

        if (i + 1 >= args.size())
            return fail ("option " + arg + " needs a value");

        const auto value = args[++i];
        double number = 0.0;

        if (arg == "-o" || arg == "--output")
        {
            o.toStandardOutput = value == "-";
            o.output = o.toStandardOutput ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (value);
            haveOutput = true;
        }
        else if (arg == "--generate")
        {
            if (value == "impulse")
                o.source = Source::impulse;
            else if (value == "burst")
                o.source = Source::burst;
            else if (value == "phrase")
                o.source = Source::phrase;
            else if (value == "note")
                o.source = Source::note;
            else
                return fail ("unknown signal '" + value + "' for --generate (use impulse, burst, phrase or note)");
            haveInput = true;
        }
        else if (arg == "--gear")
        {
            o.gear = parseGear (value);
            if (o.gear < 0)
                return fail ("unknown gear '" + value + "' (use N, 1 to 5 or R)");
        }
        else if (arg == "--blend")
        {
            if (! parseNumber (value, number) || number < 0.0 || number > 100.0)
                return fail ("blend '" + value + "' is outside 0..100");
            o.blend = (float) number;
        }
        else if (arg == "--mode")
        {
            const auto m = value.toLowerCase();
            if (m != "insert" && m != "send")
                return fail ("unknown mode '" + value + "' (use insert or send)");
            o.send = m == "send";
        }
        else if (arg == "--tempo")
        {
            if (! parseNumber (value, number) || number <= 0.0)
                return fail ("tempo '" + value + "' must be a positive number of BPM");
            o.tempo = number;
        }
        else if (arg == "--block")
        {
            if (! parseNumber (value, number) || number < 1.0 || number > 65536.0 || number != std::floor (number))
                return fail ("block size '" + value + "' must be a whole number from 1 to 65536");
            o.blockSize = (int) number;
        }
        else if (arg == "--rate")
        {
            if (! parseNumber (value, number) || number < 8000.0 || number > 384000.0)
                return fail ("sample rate '" + value + "' must be from 8000 to 384000");
            o.sampleRate = number;
            rateGiven = true;
        }
        else if (arg == "--tail")
        {
            if (! parseNumber (value, number) || number < 0.0 || number > 600.0)
                return fail ("tail '" + value + "' must be from 0 to 600 seconds");
            o.tailSeconds = number;
        }
        else if (arg == "--automate")
        {
            double last = -1.0;

            for (const auto& item : juce::StringArray::fromTokens (value, ",", ""))
            {
                const auto time = item.upToFirstOccurrenceOf (":", false, false);
                const auto gear = parseGear (item.fromFirstOccurrenceOf (":", false, false));

                if (! item.contains (":") || ! parseNumber (time, number) || number < 0.0)
                    return fail ("automation entry '" + item + "' must be SECONDS:GEAR");
                if (gear < 0)
                    return fail ("unknown gear in automation entry '" + item + "' (use N, 1 to 5 or R)");
                if (number < last)
                    return fail ("automation entry '" + item + "' is earlier than the one before it");

                last = number;
                o.automation.push_back ({ number, gear });
            }
        }
    }

    if (! haveInput)
        return fail ("no input: give a sound file or --generate impulse|burst|phrase|note");
    if (! haveOutput)
        return fail ("no output: give -o OUTPUT.wav (or -o - for standard output)");

    if (o.source == Source::file)
    {
        if (o.input.isDirectory())
            return fail ("input '" + o.input.getFullPathName() + "' is a folder, not a sound file");
        if (! o.input.existsAsFile())
            return fail ("input file '" + o.input.getFullPathName() + "' does not exist");
        // The same file under any path (also a link to it) is the same inode.
        const auto sameFile = ! o.toStandardOutput
                              && (o.output == o.input
                                  || (o.output.exists() && o.output.getFileIdentifier() == o.input.getFileIdentifier()));

        if (sameFile)
            return fail ("output '" + o.output.getFullPathName() + "' is the input file; refusing to overwrite it");

        if (rateGiven)
            o.warnings.add ("--rate " + juce::String (o.sampleRate) + " is ignored: an input file plays at its own sample rate");
    }

    if (! o.toStandardOutput)
        if (const auto problem = outputProblem (o.output); problem.isNotEmpty())
            return fail (problem);

    if (const auto played = clampTempo (o.tempo); played != o.tempo)
        o.warnings.add ("tempo " + juce::String (o.tempo) + " BPM is outside " + juce::String (minTempo) + ".."
                        + juce::String (maxTempo) + ": the tempo-based gears play at " + juce::String (played) + " BPM");

    return o;
}

} // namespace corvane::render
