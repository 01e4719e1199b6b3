// The product editor's costs as a host sees them. Run under a display (xvfb-run) so the idle case
// paints a real window. The cold open is the first editor of the process and is measured once:
// run the program fresh (and without --benchmark_filter that skips it) for that figure.
#include "TonewickProcessor.h"
#include "editor/TonewickEditor.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <ctime>

namespace juce
{
// JUCE's own step of its Linux message loop (juce_events); not in a public header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double threadCpuSeconds() { return cpuSeconds (CLOCK_THREAD_CPUTIME_ID); }

/** Runs the message loop for a while, sleeping in the loop's own wait between messages as a
    host's loop does. (runDispatchLoopUntil polls every millisecond, which alone costs a few
    per cent of a core and would hide the editor's share.) Needs a timer running to return. */
void runMessageLoopBlockingFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Message-thread CPU time per second of wall time over a blocking run of the message loop. */
double messageThreadCpuShare (int milliseconds)
{
    const double cpu0 = threadCpuSeconds();
    const auto wall0 = juce::Time::getMillisecondCounterHiRes();
    runMessageLoopBlockingFor (milliseconds);
    return (threadCpuSeconds() - cpu0) / (0.001 * (juce::Time::getMillisecondCounterHiRes() - wall0));
}

std::unique_ptr<TonewickEditor> openEditor (TonewickProcessor& processor)
{
    return std::unique_ptr<TonewickEditor> (dynamic_cast<TonewickEditor*> (processor.createEditorIfNeeded()));
}

void closeEditor (TonewickProcessor& processor, std::unique_ptr<TonewickEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// The first editor of the process: main skin and effects panel decoded from the archive.
void BM_EditorColdOpen (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<TonewickProcessor>();
        state.ResumeTiming();

        const auto cpu0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        processor->getUILoader(); // the main skin, which the editor would build first
        const auto t1 = juce::Time::getMillisecondCounterHiRes();
        auto editor = openEditor (*processor);
        benchmark::DoNotOptimize (editor.get());
        const auto t2 = juce::Time::getMillisecondCounterHiRes();
        state.counters["main_skin_ms"] = t1 - t0;
        state.counters["rest_of_editor_ms"] = t2 - t1;
        state.counters["process_cpu_ms"] = 1000.0 * (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - cpu0);

        state.PauseTiming();
        closeEditor (*processor, editor);
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorColdOpen)->Iterations (1)->Unit (benchmark::kMillisecond);

// The first editor of the process as the plug-in gets it: the processor starts decoding the skins
// when it is made (prefetchSkinImages, as inside the plug-in wrapper), the host goes on loading for
// `range (0)` ms, and then the editor opens, waiting only for what is not decoded yet; -1: the host
// opens the editor in the same call that made the processor (its loop does not turn in between).
// Also the first editor of its process: run it alone (--benchmark_filter=ColdOpenAfterLoad/<ms>/).
void BM_EditorColdOpenAfterLoad (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<TonewickProcessor>();
        processor->prefetchSkinImages();
        if (state.range (0) >= 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) state.range (0));
        state.ResumeTiming();

        const auto cpu0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        auto editor = openEditor (*processor);
        benchmark::DoNotOptimize (editor.get());
        state.counters["process_cpu_ms"] = 1000.0 * (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - cpu0);

        state.PauseTiming();
        closeEditor (*processor, editor);
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorColdOpenAfterLoad)->Arg (-1)->Arg (0)->Arg (1000)->Iterations (1)->Unit (benchmark::kMillisecond);

// Another plug-in instance opening its editor once the process has decoded the skins.
void BM_SecondEditorOpen (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<TonewickProcessor>();
        state.ResumeTiming();

        auto editor = openEditor (*processor);
        benchmark::DoNotOptimize (editor.get());

        state.PauseTiming();
        closeEditor (*processor, editor);
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_SecondEditorOpen)->Iterations (10)->Unit (benchmark::kMillisecond);

// The same host instance opening its editor again (the skin is already built).
void BM_ReopenEditor (benchmark::State& state)
{
    TonewickProcessor processor;
    for (auto _ : state)
    {
        auto editor = openEditor (processor);
        benchmark::DoNotOptimize (editor.get());
        state.PauseTiming();
        closeEditor (processor, editor);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ReopenEditor)->Iterations (10)->Unit (benchmark::kMillisecond);

// An open, shown editor with nothing playing: message-thread CPU time per second of wall time,
// and the same with no editor open (the processor's own message-thread timers); the editor's
// share is the difference.
void BM_IdleEditorCpuShare (benchmark::State& state)
{
    // Xvfb runs no window manager: let missing window-manager atoms pass instead of ending the process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    TonewickProcessor processor;
    runMessageLoopBlockingFor (500);
    const double processorOnly = messageThreadCpuShare (3000);

    auto editor = openEditor (processor);
    editor->addToDesktop (0);
    editor->setVisible (true);
    runMessageLoopBlockingFor (2000); // settle: resampling, first paints

    double withEditor = 0.0;
    for (auto _ : state)
        withEditor = messageThreadCpuShare (3000);

    state.counters["cpu_percent_of_one_core"] = 100.0 * withEditor;
    state.counters["processor_only_percent"] = 100.0 * processorOnly;
    state.counters["editor_share_percent"] = 100.0 * (withEditor - processorOnly);
    closeEditor (processor, editor);
}
BENCHMARK (BM_IdleEditorCpuShare)->Iterations (1)->Unit (benchmark::kMillisecond);

// One step of a corner drag: the new size laid out, and then painted in full. The drag starts
// from an editor that has been open a while (its crisp copies made); the last case paints from
// an editor resized before any copy was made (the source frames stretched every step).
void BM_ResizeStep (benchmark::State& state)
{
    const bool paint = state.range (0) != 0, settled = state.range (0) == 1;
    TonewickProcessor processor;
    auto editor = openEditor (processor);
    editor->displayProvider = [] { return KorvaneEditorBase::DisplayDetails { { 0, 0, 4000, 3000 }, 1.0 }; };
    editor->setSize (1200, (int) (1200 * 0.71316874f));
    if (settled)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (4000);

    int width = 1200, step = 7;
    for (auto _ : state)
    {
        width += step;
        if (width > 1600 || width < 1000)
            step = -step;
        editor->setSize (width, (int) ((float) width * 0.71316874f));
        if (paint)
            benchmark::DoNotOptimize (editor->createComponentSnapshot (editor->getLocalBounds()));
    }
    state.SetLabel (! paint ? "layout only" : settled ? "layout and full paint" : "layout and full paint, no copies yet");
    closeEditor (processor, editor);
}
BENCHMARK (BM_ResizeStep)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace
