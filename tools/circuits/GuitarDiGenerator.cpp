/*
 * Synthesises a dry electric guitar signal from a seed. A Performance first strings random phrases
 * together into a list of notes, each phrase taking a start time and returning where the next may
 * begin. Every note is then rendered as a sum of decaying partials plus a burst of pick noise, and
 * added into one shared buffer. The finished mix passes through a pickup and a DC filter, is
 * scaled to the requested peak and receives a noise floor. Notes must all be collected before
 * rendering, because a later note can shorten an earlier one.
 */
#include "GuitarDiGenerator.h"

#include "Filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <random>

namespace tonewick::circuits
{
namespace
{
    constexpr std::array<int, 6> openStrings { 40, 45, 50, 55, 59, 64 }; // E2 A2 D3 G3 B3 E4

    double midiToHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

    struct Note
    {
        int string = 0;
        double midi = 40.0;
        double start = 0.0;    // seconds
        double end = 1e9;      // seconds; the string is damped from here
        double level = 1.0;    // linear
        double hardness = 0.5; // 0 soft flesh .. 1 hard pick near the bridge
        double t60 = 3.0;      // decay of the fundamental, seconds
        bool palmMuted = false;
        double bendSemitones = 0.0;
        double bendStart = 0.0; // seconds after the start
        double bendTime = 0.15;
        double vibratoDepth = 0.0; // semitones, once the bend has arrived
    };

    // All random choices draw from the one generator in sequence, so adding, removing or
    // reordering a draw changes everything after it for the same seed. The standard distributions
    // may also give different values with another standard library.
    class Performance
    {
    public:
        explicit Performance (uint32_t seed) : rng (seed) {}

        double uniform (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (rng); }
        int integer (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); }
        bool chance (double p) { return uniform (0.0, 1.0) < p; }
        double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

        // Every phrase starts at time t, appends its notes and returns the time it ends.
        double singleNotes (double t, double levelDb)
        {
            const double beat = 60.0 / uniform (70.0, 170.0);
            // Steps are eighths or sixteenths: at 120 beats per minute a beat is 0.5 s and a step
            // 0.25 s or 0.125 s.
            const double step = chance (0.5) ? beat / 2 : beat / 4;
            const int count = integer (4, 14);
            int string = integer (1, 5);
            int fret = integer (0, 12);
            for (int i = 0; i < count; ++i)
            {
                Note n = base (string, fret, t, levelDb + uniform (-3.0, 3.0));
                n.t60 = uniform (1.5, 4.0);
                add (n);
                t += step * (chance (0.2) ? 2.0 : 1.0);
                string = std::clamp (string + integer (-1, 1), 0, 5);
                fret = std::clamp (fret + integer (-3, 3), 0, 17);
            }
            return t + step;
        }

        double chord (double t, double levelDb)
        {
            // Each row holds frets from the lowest string to the highest; -1 marks a string that
            // is not struck.
            static constexpr std::array<std::array<int, 6>, 6> shapes { {
                { 0, 2, 2, 1, 0, 0 },    // E major
                { -1, 0, 2, 2, 2, 0 },   // A major
                { -1, -1, 0, 2, 3, 2 },  // D major
                { 3, 2, 0, 0, 0, 3 },    // G major
                { -1, 3, 2, 0, 1, 0 },   // C major
                { 0, 2, 2, 0, 0, 0 },    // E minor
            } };
            const auto& shape = shapes[static_cast<size_t> (integer (0, 5))];
            // Added to every struck string, open ones included, so the whole shape moves up.
            const int capo = integer (0, 7);
            const int strums = integer (1, 6);
            const double gap = uniform (0.25, 0.9);
            for (int s = 0; s < strums; ++s)
            {
                const bool down = s % 2 == 0 || chance (0.3);
                const double spread = uniform (0.006, 0.035);
                const double strumDb = levelDb + uniform (-4.0, 2.0);
                for (int i = 0; i < 6; ++i)
                {
                    // The delay below counts skipped strings too, so a downward D major starts
                    // sounding two spreads after t.
                    const int string = down ? i : 5 - i;
                    if (shape[static_cast<size_t> (string)] < 0)
                        continue;
                    Note n = base (string, shape[static_cast<size_t> (string)] + capo, t + i * spread, strumDb - 3.0);
                    n.t60 = uniform (2.0, 5.0);
                    add (n);
                }
                t += gap;
            }
            return t + uniform (0.3, 1.5);
        }

        double palmMutedRiff (double t, double levelDb)
        {
            const double step = 60.0 / uniform (90.0, 190.0) / (chance (0.6) ? 2.0 : 4.0);
            const int count = integer (8, 24);
            const int root = integer (0, 7);
            const bool powerChord = chance (0.5);
            for (int i = 0; i < count; ++i)
            {
                const bool accent = chance (0.15);
                // The root is played 70% of the time; the rest splits evenly between three and
                // five frets above it.
                const int fret = chance (0.7) ? root : root + (chance (0.5) ? 3 : 5);
                const double db = levelDb + uniform (-2.0, 2.0) + (accent ? 3.0 : 0.0);
                for (int s = 0; s < (powerChord ? 2 : 1); ++s)
                {
                    // One string up and two frets higher is 5 + 2 = 7 semitones, a fifth above the
                    // root. It follows 4 ms later and 2 dB softer.
                    Note n = base (s, fret + 2 * s, t + s * 0.004, db - 2.0 * s);
                    n.palmMuted = ! accent;
                    n.t60 = accent ? uniform (1.0, 2.0) : uniform (0.08, 0.25);
                    // Replaces the hardness that base derived from the level, so soft riffs can
                    // still be picked hard.
                    n.hardness = uniform (0.5, 1.0);
                    add (n);
                }
                t += step;
            }
            return t + step;
        }

        double bend (double t, double levelDb)
        {
            Note n = base (integer (2, 5), integer (5, 17), t, levelDb);
            // The nested draw gives two semitones 60% of the time, one 20%, and a free amount in
            // the remaining 20%.
            n.bendSemitones = chance (0.6) ? 2.0 : (chance (0.5) ? 1.0 : uniform (0.5, 3.0));
            n.bendStart = uniform (0.02, 0.3);
            n.bendTime = uniform (0.08, 0.3);
            n.vibratoDepth = chance (0.6) ? uniform (0.1, 0.4) : 0.0;
            n.t60 = uniform (2.5, 5.0);
            add (n);
            return t + n.bendStart + n.bendTime + uniform (0.5, 2.0);
        }

        // Turns string, fret and level into a note that the phrases then adjust. Hardness centres
        // on 0.75 at 0 dB and on 0 at -36 dB, before the random offset and the clamp to 0.05..1.
        Note base (int string, int fret, double start, double levelDb)
        {
            Note n;
            n.string = string;
            n.midi = openStrings[static_cast<size_t> (string)] + fret;
            n.start = start;
            n.level = dbToGain (levelDb);
            // Harder playing is also brighter playing.
            n.hardness = std::clamp (0.75 + levelDb / 48.0 + uniform (-0.15, 0.15), 0.05, 1.0);
            return n;
        }

        void add (const Note& n)
        {
            // A string sounds one note at a time: a new note damps the one before.
            for (auto it = notes.rbegin(); it != notes.rend(); ++it)
                if (it->string == n.string && it->end > n.start)
                {
                    // Stopping at the first match is enough: the phrases add notes to a given
                    // string in order of start time, so any older one on it was already cut when
                    // its successor arrived.
                    it->end = n.start;
                    break;
                }
            notes.push_back (n);
        }

        std::vector<Note> notes;
        std::mt19937 rng;
    };

    // Adds one note to the buffer without clearing it. Whatever falls past the end of the buffer
    // is left out.
    void renderNote (const Note& n, double fs, std::vector<double>& out, std::mt19937& rng)
    {
        const auto total = static_cast<long> (out.size());
        const long first = static_cast<long> (n.start * fs);
        if (first >= total)
            return;

        const double f0 = midiToHz (n.midi);
        const bool wound = n.string < 3;
        const double inharmonicity = wound ? 1.2e-4 : 4.0e-5;
        // Harder playing moves the pluck towards the bridge: 0.25 of the string at hardness 0,
        // 0.08 at hardness 1.
        const double pluckPosition = 0.08 + 0.17 * (1.0 - n.hardness);
        const double pickupPosition = 0.11;
        const double brightCorner = (n.palmMuted ? 900.0 : 1500.0) + 5000.0 * n.hardness;
        // exp (-6.91) is about 0.001, or -60 dB, so this rate lets the amplitude fall by 60 dB in
        // t60 seconds.
        const double sigma1 = 6.91 / n.t60;
        const double highDamping = n.palmMuted ? 4.0e-5 : 2.5e-6;
        const double bandLimit = std::min (0.45 * fs, 10000.0);

        struct Partial
        {
            double ratio, amplitude, sigma;
        };
        std::vector<Partial> partials;
        for (int k = 1; k <= 60; ++k)
        {
            // Stiffness stretches the upper partials: on a wound string the tenth lies at 10 *
            // sqrt (1.012), about 10.06 times the fundamental.
            const double ratio = k * std::sqrt (1.0 + inharmonicity * k * k);
            const double fk = f0 * ratio;
            // Tests the highest pitch the bend and vibrato can reach, so a partial cannot rise
            // past the limit midway through the note. Ratios grow with k, so all later partials
            // would fail as well.
            if (fk * std::pow (2.0, (n.bendSemitones + n.vibratoDepth) / 12.0) > bandLimit)
                break;
            // A partial with a node at the pluck or the pickup vanishes: plucked at 0.25, the
            // fourth gives sin (pi) = 0.
            const double shape = std::sin (pi * k * pluckPosition) * std::sin (pi * k * pickupPosition) / k;
            const double tone = 1.0 / (1.0 + (fk / brightCorner) * (fk / brightCorner));
            // Damping grows with the square of frequency. At 2 kHz it adds 10 per second to an
            // open note but 160 to a palm-muted one.
            partials.push_back ({ ratio, shape * tone, sigma1 + highDamping * fk * fk });
        }

        // Run until the slowest partial is 90 dB down, or 30 ms after the string is damped.
        const double ringTime = 10.4 / sigma1;
        const double stopTime = std::min (n.start + ringTime, n.end + 0.03);
        const long last = std::min (total, static_cast<long> (stopTime * fs));

        // Each phasor starts at 1, whose imaginary part is 0, so every partial begins at a zero
        // crossing. Multiplying by a rotation advances the phase and applies the decay in one
        // step, and a change of pitch alters only the rotation, which keeps the wave continuous.
        std::vector<std::complex<double>> phasors (partials.size(), std::complex<double> (1.0, 0.0));
        std::vector<std::complex<double>> rotations (partials.size());
        constexpr int controlInterval = 16;

        // Pick noise: a few milliseconds of band-limited noise at the attack.
        std::normal_distribution<double> gauss (0.0, 1.0);
        // The filters are made anew for each note, so no pick noise carries over from the one
        // before.
        auto pickFilter = Biquad::peak (std::min (3500.0, 0.4 * fs), 0.8, 12.0, fs);
        auto pickLowCut = Biquad::onePoleHighPass (800.0, fs);
        const double pickLevel = 0.02 * n.hardness * (n.palmMuted ? 0.5 : 1.0);
        const long pickLength = static_cast<long> ((0.002 + 0.004 * n.hardness) * fs);

        const double attack = 0.0006 + 0.0015 * (1.0 - n.hardness);
        for (long i = first; i < last; ++i)
        {
            const long local = i - first;
            // Exponentials and sines are costly, so rotations are renewed only every 16 samples.
            // Sample 0 always qualifies, which fills them before their first use.
            if (local % controlInterval == 0)
            {
                const double t = local / fs;
                double semis = 0.0;
                if (n.bendSemitones != 0.0 && t > n.bendStart)
                {
                    const double u = std::min (1.0, (t - n.bendStart) / n.bendTime);
                    // Half a cosine eases the bend in and out: a bend of two semitones stands at
                    // one when u is 0.5.
                    semis = n.bendSemitones * (0.5 - 0.5 * std::cos (pi * u));
                    // The vibrato's phase counts from the moment the bend arrives, so it starts at
                    // zero and the pitch does not jump.
                    if (u >= 1.0)
                        semis += n.vibratoDepth * std::sin (2.0 * pi * 5.5 * (t - n.bendStart - n.bendTime));
                }
                const double f = f0 * std::pow (2.0, semis / 12.0);
                const bool damped = i / fs >= n.end;
                for (size_t k = 0; k < partials.size(); ++k)
                {
                    // Over the 30 ms left after damping, the extra rate alone gives exp (-4.5),
                    // about -39 dB, before the note is cut.
                    const double sigma = partials[k].sigma + (damped ? 150.0 : 0.0);
                    rotations[k] = std::polar (std::exp (-sigma / fs), 2.0 * pi * f * partials[k].ratio / fs);
                }
            }

            double sum = 0.0;
            for (size_t k = 0; k < partials.size(); ++k)
            {
                sum += partials[k].amplitude * phasors[k].imag();
                phasors[k] *= rotations[k];
            }

            const double t = local / fs;
            const double envelope = t < attack ? 0.5 - 0.5 * std::cos (pi * t / attack) : 1.0;
            double sample = sum * envelope;
            if (local < pickLength)
            {
                // Falls linearly towards zero so that the noise does not stop with a click.
                const double fade = 1.0 - static_cast<double> (local) / pickLength;
                sample += pickLevel * fade * pickFilter.process (pickLowCut.process (gauss (rng)));
            }
            out[static_cast<size_t> (i)] += n.level * sample;
        }
    }
} // namespace

std::vector<float> generateGuitarDi (const GuitarDiSettings& settings, GuitarPhrase phrase)
{
    const double fs = settings.sampleRate;
    const auto length = static_cast<size_t> (settings.seconds * fs);
    Performance performance (settings.seed);

    double t = 0.05;
    // No phrase starts in the last half second. Settings of 0.55 s or less therefore give no
    // notes, only the noise floor.
    const double end = settings.seconds - 0.5;
    while (t < end)
    {
        // Phrase levels spread evenly in dB from very soft (-36 dB) to hard (0 dB).
        const double levelDb = performance.uniform (-36.0, 0.0);
        if (phrase == GuitarPhrase::palmMutedRiff)
        {
            // Raises everything below -12 dB to -12 dB, which applies to two thirds of the draws.
            t = performance.palmMutedRiff (t, std::max (levelDb, -12.0));
            continue;
        }
        switch (performance.integer (0, 5))
        {
            case 0: t = performance.singleNotes (t, levelDb); break;
            case 1: t = performance.chord (t, levelDb); break;
            case 2:
            case 3: t = performance.palmMutedRiff (t, levelDb); break;
            case 4: t = performance.bend (t, levelDb); break;
            default: t += performance.uniform (0.1, 0.8); break; // a rest
        }
    }

    std::vector<double> mix (length, 0.0);
    // Shared by all notes and then by the noise floor, so the number and length of the notes also
    // decide the later noise.
    std::mt19937 noiseRng (settings.seed * 7919u + 17u);
    for (const auto& note : performance.notes)
        renderNote (note, fs, mix, noiseRng);

    // Pickup: inductance against cable capacitance gives a resonant low-pass.
    auto pickup = Biquad::lowPass (std::min (4500.0, 0.4 * fs), 1.8, fs);
    auto dcBlock = Biquad::onePoleHighPass (20.0, fs);
    // The tiny starting value keeps the division below defined when the mix is silent.
    double peak = 1e-12;
    for (auto& x : mix)
    {
        x = dcBlock.process (pickup.process (x));
        peak = std::max (peak, std::abs (x));
    }

    // Scale so the hardest playing peaks at the requested level; add a quiet noise floor.
    std::normal_distribution<double> floorNoise (0.0, std::pow (10.0, -90.0 / 20.0));
    std::vector<float> out (length);
    // The peak was measured after filtering. Noise is added after scaling, so its level of about
    // 3.2e-5 RMS does not depend on peakLevel, and a sample may end slightly above the requested
    // peak.
    const double scale = settings.peakLevel / peak;
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<float> (mix[i] * scale + floorNoise (noiseRng));
    return out;
}
} // namespace tonewick::circuits
