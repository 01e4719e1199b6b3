// What reading XML from outside costs at each file's size cap: the worst texts the check lets
// through (check, JUCE's parse and the value tree built from it), and hostile texts it refuses,
// among them states loaded whole by the processor.

#include <benchmark/benchmark.h>

#include "TonewickProcessor.h"
#include "bounded_xml/BoundedXml.h"

#include <functional>
#include <string>

namespace
{
constexpr size_t megabyte = 1024 * 1024;
// Sizes the generated texts are fitted to, and the byte limit parseText sets: 16 MB here is
// 16,777,216 bytes, not 16,000,000.
constexpr size_t stateCap = 16 * megabyte, settingsCap = 32 * megabyte;

std::string repeated (const std::string& piece, size_t count)
{
    std::string text;
    text.reserve (piece.size() * count);

    for (size_t i = 0; i < count; ++i)
        text += piece;

    return text;
}

/** As many copies of the piece as fit the cap, inside one element. */
std::string filled (const std::string& piece, size_t cap)
{
    // The 16 bytes taken off cover the 7 of the enclosing element's tags, and the division rounds
    // down, so the text stays under the cap: a 4-byte piece in 16 MB gives 4,194,300 copies.
    return "<a>" + repeated (piece, (cap - 16) / piece.size()) + "</a>";
}

// Each value is 399 pieces of 164 bytes, 65,436 in all, so just under 64 KB. The 250 values hold
// 99,750 references in 16,361,257 bytes, which stays below stateCap; longer filler between the
// references would soon break that.
std::string escapedValues()
{
    // Values of 64 KB with the references spread so that all 100,000 fit the state's cap.
    const auto value = repeated ("&lt;" + std::string (160, 'x'), 399);
    return "<a>" + repeated ("<b v=\"" + value + "\"/>", 250) + "</a>";
}

std::string manyNames()
{
    // Half as attributes, 256 to an element (the most one element takes), half as elements.
    std::string text = "<a>";

    // Every 256th attribute starts another element, again called a so that it adds no new name.
    // 2,047 attributes, 2,048 elements and a itself make 4,096 different names.
    for (int i = 0; i < 2047; ++i)
        text += (i % 256 == 0 ? (i == 0 ? "<a" : "/><a") : "") + std::string (" n") + std::to_string (i) + "=\"1\"";

    // Closes the eighth attribute element; the seven before it were closed when the next one
    // opened.
    text += "/>";

    for (int i = 0; i < 2048; ++i)
        text += "<e" + std::to_string (i) + "/>";

    return text + "</a>";
}

// Builds the text once, outside the timed loop, then times check, parse and tree together. The
// tree is also freed inside the loop, so its destruction counts.
void parseText (benchmark::State& state, const std::function<std::string()>& make, size_t cap)
{
    const auto utf8 = make();
    const auto text = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    kx::xml::Limits limits;
    // Only the byte limit depends on the case; the other limits keep their defaults.
    limits.maximumBytes = cap;

    for (auto _ : state)
    {
        kx::xml::Verdict verdict;
        auto xml = kx::xml::parse (text, limits, verdict);
        // A refused text gives no XML and so an empty tree: its time is that of the refusal alone.
        auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
        benchmark::DoNotOptimize (tree);
        state.SetLabel (verdict.accepted() ? "accepted" : verdict.reason.substring (0, 60).toStdString());
    }

    state.counters["MB"] = (double) utf8.size() / (double) megabyte;
}

// Layout: two little-endian 32-bit integers, the second being the text's length with its
// terminating zero, then the text and that zero. A text of 10 bytes gives a length of 11 and a
// block of 19 bytes.
juce::MemoryBlock containerOf (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    // Reading one byte past size() is allowed here, as std::string keeps a zero there.
    out.write (text.data(), text.size() + 1);
    return out.getMemoryBlock();
}

void loadState (benchmark::State& state, const std::function<std::string()>& make)
{
    const auto bytes = containerOf (make());
    // One processor serves all iterations, so its construction is not timed and each load after
    // the first replaces the state left by the one before.
    TonewickProcessor processor;

    for (auto _ : state)
    {
        const auto result = processor.loadStateReportingResult (bytes.getData(), (int) bytes.getSize());
        state.SetLabel (result.wasOk() ? "loaded" : result.getErrorMessage().substring (0, 60).toStdString());
    }

    state.counters["MB"] = (double) bytes.getSize() / (double) megabyte;
}

// The tag is left open so that a case can add attributes to it or close it with its own bracket.
const std::string stateOpening = "<TonewickState versionNumber=\"1.0.213\"";

void registerAll()
{
    // The prefix of a name is only the expected outcome and is not compared with the verdict; the
    // actual outcome appears as the label of the run.
    const struct
    {
        const char* name;
        std::function<std::string()> make;
        size_t cap;
    } texts[] = {
        { "accepted/values of 64 KB with 100,000 references", escapedValues, stateCap },
        { "accepted/100,000 references in text", [] { return "<a>" + repeated ("&lt;", 100000) + "</a>"; }, stateCap },
        { "accepted/100,000 elements of 2 attributes", [] { return "<a>" + repeated ("<b c=\"1\" d=\"2\"/>", 99999) + "</a>"; }, stateCap },
        { "accepted/4,096 names", manyNames, stateCap },
        { "accepted/780 elements of 256 attributes", [] {
              // The 256 names are the same in each element, so the 199,680 attributes use only 258
              // names, counting a and b.
              std::string attributes;
              for (int i = 0; i < 256; ++i)
                  attributes += " n" + std::to_string (i) + "=\"1\"";
              return "<a>" + repeated ("<b" + attributes + "/>", 780) + "</a>";
          }, stateCap },
        { "accepted/text between 100,000 elements", [] { return "<a>" + repeated (std::string (150, 't') + "<b/>", 99999) + "</a>"; },
          stateCap },
        { "accepted/100,000 CDATA sections", [] { return "<a>" + repeated ("t<![CDATA[x]]>", 99999) + "</a>"; }, stateCap },
        { "accepted/one value of 32 MB", [] { return "<a v=\"" + std::string (settingsCap - 16, 'Q') + "\"/>"; }, settingsCap },
        { "accepted/text of 32 MB", [] { return filled ("Q", settingsCap); }, settingsCap },
        { "accepted/comments in 32 MB", [] { return filled ("<!---->", settingsCap); }, settingsCap },
        { "refused/an '&' hiding 300,000 levels", [] { return stateOpening + ">&</TonewickState>;" + repeated ("<x>", 300000); }, stateCap },
        { "refused/800,000 references in a value", [] { return "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + repeated ("&amp;lt;", 800000) + "\"/></PROPERTIES>"; },
          settingsCap },
        { "refused/4 million elements", [] { return filled ("<b/>", stateCap); }, stateCap },
        { "refused/a million names", [] {
              // About 9.9 MB, well below stateCap, so it is not the size that gets this text
              // refused.
              std::string text = "<a>";
              for (int i = 0; i < 1000000; ++i)
                  text += "<e" + std::to_string (i) + "/>";
              return text + "</a>";
          },
          stateCap },
    };

    // The table is gone when the benchmarks run; RegisterBenchmark keeps its own copies of the
    // name, the function and the cap.
    for (const auto& t : texts)
        benchmark::RegisterBenchmark ((std::string ("BoundedXml/") + t.name).c_str(), parseText, t.make, t.cap)
            ->Unit (benchmark::kMillisecond)
            ->Iterations (3);

    // These go through the processor's own loading, so no cap is passed. The largest, 3.9 million
    // references of 4 bytes, takes 15.6 million bytes and still fits 16 MB.
    const struct
    {
        const char* name;
        std::function<std::string()> make;
    } states[] = {
        { "3.9 million references in text", [] { return stateOpening + ">" + repeated ("&lt;", 3900000) + "</TonewickState>"; } },
        { "a million references in customIrPath", [] { return stateOpening + " customIrPath=\"" + repeated ("&lt;", 1000000) + "\"/>"; } },
        { "the '&' trick with 300,000 levels", [] { return stateOpening + ">&</TonewickState>;" + repeated ("<x>", 300000); } },
        { "a graph of 100,000 elements", [] {
              // Copies of one saved node, as many as the element limit lets through.
              const std::string node = "<FILTER><PROPERTY name=\"factoryId\" value=\"3\"/><PROPERTY name=\"instanceId\" value=\"0\"/>"
                                       "<PROPERTY name=\"uid\" value=\"7\"/><STATE>AAAA</STATE></FILTER>";
              // A node is 5 elements (FILTER, three PROPERTY and STATE), so 19,998 copies make
              // 99,990, and the two enclosing elements bring the total to 99,992.
              return stateOpening + "><FILTERGRAPH>" + repeated (node, 99990 / 5) + "</FILTERGRAPH></TonewickState>";
          } },
    };

    for (const auto& s : states)
        benchmark::RegisterBenchmark ((std::string ("StateLoad/") + s.name).c_str(), loadState, s.make)
            ->Unit (benchmark::kMillisecond)
            ->Iterations (3);
}

// Initialising this constant runs registerAll before main, so the cases are known by the time main
// runs the benchmarks.
const int registered = (registerAll(), 0);
} // namespace
