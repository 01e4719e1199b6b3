// The product editor's costs as a host sees them. Run under a display (xvfb-run) so the idle case
// paints a real window. The cold open is the first editor of the process and is measured once:
// run the program fresh (and without --benchmark_filter that skips it) for that figure.
#include "TonewickProcessor.h"
#include "editor/TonewickEditor.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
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

        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        processor->getUILoader(); // the main skin, which the editor would build first
        const auto t1 = juce::Time::getMillisecondCounterHiRes();
        auto editor = openEditor (*processor);
        benchmark::DoNotOptimize (editor.get());
        const auto t2 = juce::Time::getMillisecondCounterHiRes();
        state.counters["main_skin_ms"] = t1 - t0;
        state.counters["rest_of_editor_ms"] = t2 - t1;

        state.PauseTiming();
        closeEditor (*processor, editor);
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorColdOpen)->Iterations (1)->Unit (benchmark::kMillisecond);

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

// An open, shown editor with nothing playing: message-thread CPU time per second of wall time.
void BM_IdleEditorCpuShare (benchmark::State& state)
{
    // Xvfb runs no window manager: let missing window-manager atoms pass instead of ending the process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    TonewickProcessor processor;
    auto editor = openEditor (processor);
    editor->addToDesktop (0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000); // settle: resampling, first paints

    double share = 0.0;
    for (auto _ : state)
    {
        const double cpu0 = threadCpuSeconds();
        const auto wall0 = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
        share = (threadCpuSeconds() - cpu0) / (0.001 * (juce::Time::getMillisecondCounterHiRes() - wall0));
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * share;
    closeEditor (processor, editor);
}
BENCHMARK (BM_IdleEditorCpuShare)->Iterations (1)->Unit (benchmark::kMillisecond);

// The same with no editor open: the processor's own message-thread timers (meter publishing), the
// baseline the editor's share is read against.
void BM_IdleProcessorOnlyCpuShare (benchmark::State& state)
{
    TonewickProcessor processor;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    double share = 0.0;
    for (auto _ : state)
    {
        const double cpu0 = threadCpuSeconds();
        const auto wall0 = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
        share = (threadCpuSeconds() - cpu0) / (0.001 * (juce::Time::getMillisecondCounterHiRes() - wall0));
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * share;
}
BENCHMARK (BM_IdleProcessorOnlyCpuShare)->Iterations (1)->Unit (benchmark::kMillisecond);

// One step of a corner drag: the new size laid out, and then painted in full.
void BM_ResizeStep (benchmark::State& state)
{
    const bool paint = state.range (0) != 0;
    TonewickProcessor processor;
    auto editor = openEditor (processor);
    editor->displayProvider = [] { return KorvaneEditorBase::DisplayDetails { { 0, 0, 4000, 3000 }, 1.0 }; };
    editor->setSize (1200, (int) (1200 * 0.71316874f));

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
    state.SetLabel (paint ? "layout and full paint" : "layout only");
    closeEditor (processor, editor);
}
BENCHMARK (BM_ResizeStep)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
