// Command-line front end of the reference circuits: renders synthetic DI and runs it through
// the amplifier, pedal and speaker references. Audio is exchanged as raw float32 files.
//
//   render_training di --rate 96000 --seconds 30 --seed 1 [--phrase palm-muted] --out di.f32
//   render_training amp --rate 96000 --gain 0.5 --in di.f32 --out amp.f32
//   render_training pedal --rate 48000 [--drive 0.2] --in di.f32 --out pedal.f32
//   render_training speaker --rate 44100 --in drive.f32 --out excursion.f32
//   render_training speaker-field --count 200000 --seed 3 --out field.f32

#include "GuitarDiGenerator.h"
#include "OverdrivePedalCircuit.h"
#include "RawAudioFile.h"
#include "SpeakerDriveCircuit.h"
#include "ValveAmpCircuit.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

using namespace tonewick::circuits;

namespace
{
// Holds option values as text and converts them on request, so a missing or malformed option is
// reported only when a command asks for it.
struct Arguments
{
    std::string command;
    std::map<std::string, std::string> options;

    std::string text (const std::string& key) const
    {
        const auto it = options.find (key);
        if (it == options.end())
            throw std::runtime_error ("missing --" + key);
        return it->second;
    }

    // std::stod throws on text that does not start with a number; main reports that like the other
    // errors.
    double number (const std::string& key) const { return std::stod (text (key)); }

    // The fallback covers only an absent option; one that is present but malformed still throws.
    double number (const std::string& key, double fallback) const
    {
        return options.count (key) ? number (key) : fallback;
    }
};

// Takes the command, then strict key and value pairs. The command name itself is checked later, in
// run.
Arguments parse (int argc, char** argv)
{
    if (argc < 2)
        throw std::runtime_error ("usage: render_training <di|amp|pedal|speaker|speaker-field> --key value ...");
    Arguments args;
    args.command = argv[1];
    for (int i = 2; i < argc; i += 2)
    {
        const std::string key = argv[i];
        // rfind with position 0 tests only the start of the string, so this is a prefix check. A
        // trailing key without a value is refused here too, which keeps argv[i + 1] in range.
        if (key.rfind ("--", 0) != 0 || i + 1 >= argc)
            throw std::runtime_error ("expected --key value pairs, got " + key);
        // The leading dashes are dropped, so lookups use "rate" rather than "--rate". A repeated
        // key keeps its last value.
        args.options[key.substr (2)] = argv[i + 1];
    }
    return args;
}

// Shared by the commands that take a rate, so they accept the same range, both ends included.
double positiveRate (const Arguments& args)
{
    const double rate = args.number ("rate");
    // The negated form also rejects NaN, which std::stod can return and which fails both
    // comparisons.
    if (! (rate >= 8000.0 && rate <= 768000.0))
        throw std::runtime_error ("--rate must lie between 8000 and 768000");
    return rate;
}

// In each branch the arguments are evaluated before writeRawFloats opens its file, so a failed
// render or read leaves an existing output untouched, and --in and --out may name the same file.
void run (const Arguments& args)
{
    if (args.command == "di")
    {
        GuitarDiSettings settings;
        settings.sampleRate = positiveRate (args);
        settings.seconds = args.number ("seconds");
        // A double holds every 32-bit integer exactly, so the seed survives the detour through
        // number().
        settings.seed = static_cast<uint32_t> (args.number ("seed"));
        if (! (settings.seconds > 0.0 && settings.seconds < 3600.0))
            throw std::runtime_error ("--seconds must lie between 0 and 3600");
        // The count test comes first because text() throws on a missing key. Any other value
        // selects the mixed phrases.
        const auto phrase = args.options.count ("phrase") && args.text ("phrase") == "palm-muted"
                                ? GuitarPhrase::palmMutedRiff
                                : GuitarPhrase::mixed;
        writeRawFloats (args.text ("out"), generateGuitarDi (settings, phrase));
    }
    else if (args.command == "amp")
    {
        const double gain = args.number ("gain");
        if (! (gain >= 0.0 && gain <= 1.0))
            throw std::runtime_error ("--gain must lie between 0 and 1");
        writeRawFloats (args.text ("out"), ValveAmpCircuit (positiveRate (args), gain).render (readRawFloats (args.text ("in"))));
    }
    else if (args.command == "pedal")
    {
        const OverdrivePedalCircuit pedal (positiveRate (args), args.number ("drive", 0.2));
        writeRawFloats (args.text ("out"), pedal.render (readRawFloats (args.text ("in"))));
    }
    else if (args.command == "speaker")
    {
        writeRawFloats (args.text ("out"), SpeakerDriveCircuit::render (readRawFloats (args.text ("in")), positiveRate (args)));
    }
    else if (args.command == "speaker-field")
    {
        // This command needs no rate, because the increments are defined at the fixed reference
        // rate.
        const auto field = SpeakerDriveCircuit::sampleField (static_cast<size_t> (args.number ("count")),
                                                             static_cast<uint32_t> (args.number ("seed")));
        // Written as interleaved triples of drive, excursion and increment, so 200000 samples give
        // 600000 floats. A reader must keep this order.
        std::vector<float> flat;
        flat.reserve (field.size() * 3);
        for (const auto& p : field)
            flat.insert (flat.end(), { p.drive, p.excursion, p.increment });
        writeRawFloats (args.text ("out"), flat);
    }
    else
    {
        throw std::runtime_error ("unknown command " + args.command);
    }
}
} // namespace

int main (int argc, char** argv)
{
    // Every failure below derives from std::exception, so one handler turns it into a message on
    // stderr and exit code 1 for calling scripts.
    try
    {
        run (parse (argc, argv));
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "render_training: %s\n", e.what());
        return 1;
    }
}
