// The player GUI editor with 200 film-strip knobs sharing a 1.5 MB strip:
// one drag step of a knob with the repaint it causes, one layout write, and
// the undo history's part of a design edit: the snapshot an arrow press
// records, and undoing or redoing a step (the design read back).

#include "app/CEditorApp.h"
#include "app/MessageBoxes.h"
#include "editor/UndoHistory.h"
#include "model/MInstrument.h"
#include "player/editor/CGUIEditor.h"
#include "player/layout/LayoutFormat.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// bigLayout places these 20 per row, so 200 knobs make 10 rows.
constexpr int kKnobs = 200;
constexpr int kFrameSide = 72;
// The strip stacks its frames vertically: 72 wide by 72 * 100 = 7200 pixels tall.
constexpr int kFrames = 100;

void initialiseGui()
{
    // The static runs the lambda once per process and keeps the initialiser for the rest of it, so
    // every benchmark here shares one GUI setup.
    static const auto* gui = [] {
        messageboxes::setSuppressed(true);
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new CEditorApp(); };
        return new juce::ScopedJuceInitialiser_GUI();
    }();
    juce::ignoreUnused(gui);
}

// Noisy frames compress badly, which is what makes the strip large.
juce::MemoryBlock stripPng()
{
    juce::Image strip(juce::Image::ARGB, kFrameSide, kFrameSide * kFrames, true);
    std::mt19937 random(5);
    // Random RGB with the alpha byte forced to 0xff, from a fixed seed so the strip is the same
    // every run.
    for (int y = 0; y < strip.getHeight(); ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            strip.setPixelAt(x, y, juce::Colour((juce::uint32) random() | 0xff000000u));
    juce::MemoryBlock data;
    juce::MemoryOutputStream out(data, false);
    juce::PNGImageFormat().writeImageToStream(strip, out);
    // Flushing before returning puts every written byte into data.
    out.flush();
    return data;
}

std::string bigLayout(size_t& pngBytes)
{
    const juce::MemoryBlock png = stripPng();
    pngBytes = png.getSize();
    // The PNG is embedded as base64, so the layout text is about 4/3 of the PNG's size plus the
    // knob elements.
    juce::String text = "<player width=\"1200\" height=\"800\"><images><7 2x=\"0\">" + png.toBase64Encoding()
                        + "</7></images>";
    // Knob i sits at x = (i % 20) * 60, y = (i / 20) * 70, so knob 65 is at (300, 210); at 72 px
    // wide and 60 px apart, neighbouring knobs overlap by 12 px.
    for (int i = 0; i < kKnobs; ++i)
        text << "<knob x=\"" << (i % 20) * 60 << "\" y=\"" << (i / 20) * 70 << "\" width=\"" << kFrameSide
             << "\" height=\"" << kFrameSide << "\" 1=\"7\" 11=\"" << kFrames << "\"/>";
    text << "</player>";
    return text.toStdString();
}

struct Fixture
{
    MInstrument instrument;
    std::unique_ptr<CGUIEditor> editor;
    juce::Image canvas;
    size_t pngBytes = 0;

    Fixture()
    {
        initialiseGui();
        // The layout is in place before the editor is built from the instrument.
        instrument.layoutXml = bigLayout(pngBytes);
        editor = std::make_unique<CGUIEditor>(&instrument);
        canvas = juce::Image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    }
};

// A left-button event at (x, y) whose press was at (downX, downY), with c as both event and
// originating component.
juce::MouseEvent at(juce::Component& c, int x, int y, int downX, int downY)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), juce::Point<float>((float) x, (float) y),
                            juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                            juce::Point<float>((float) downX, (float) downY), now, 1, true);
}

void BM_DragStepWithRepaint(benchmark::State& state)
{
    Fixture f;
    CGUIEditorMask& mask = f.editor->getMask();
    // Knob 65's corner is (300, 210) by the layout arithmetic, so this point lies 10 px inside it.
    const int px = 300 + 10, py = 210 + 10; // inside a knob in the middle
    mask.mouseDown(at(mask, px, py, px, py));
    mask.mouseDown(at(mask, px, py, px, py)); // second press on the selection starts the move
    int step = 0;
    for (auto _ : state)
    {
        // dx runs -20, -19, ... 19 and then starts over, so the knob moves back and forth around
        // the press point.
        const int dx = (step++ % 40) - 20;
        mask.mouseDrag(at(mask, px + dx, py, px, py));
        juce::Graphics g(f.canvas);
        f.editor->paintEntireComponent(g, true);
    }
    mask.mouseUp(at(mask, px, py, px, py));
    state.counters["strip_bytes"] = (double) f.pngBytes;
}
BENCHMARK(BM_DragStepWithRepaint)->Unit(benchmark::kMillisecond);

void BM_LayoutWrite(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
    {
        f.editor->getPlayer().markDesignChanged();
        f.editor->writeLayoutToInstrument();
        benchmark::DoNotOptimize(f.instrument.layoutXml.data());
    }
    state.counters["layout_bytes"] = (double) f.instrument.layoutXml.size();
}
BENCHMARK(BM_LayoutWrite)->Unit(benchmark::kMillisecond);

struct HistoryFixture : Fixture
{
    // Built after the Fixture base, so instrument already exists when the history takes it.
    UndoHistory history { instrument };

    HistoryFixture()
    {
        // Each design edit goes into the history, and undo and redo push designs back into the
        // editor through the restorer; both lambdas capture this, so the fixture must outlive
        // their use.
        editor->onDesignEdited = [this](const layout::PlayerDesign& before, const layout::PlayerDesign& after,
                                        const DesignEdit& edit) {
            history.recordDesign(before, after, edit.name.toStdString(), edit.source, edit.gesture);
        };
        history.setDesignRestorer([this](const layout::PlayerDesign& d) { editor->restoreDesign(d); });
    }

    void selectKnob()
    {
        CGUIEditorMask& mask = editor->getMask();
        // Press and release at (310, 220), inside knob 65.
        mask.mouseDown(at(mask, 310, 220, 310, 220));
        mask.mouseUp(at(mask, 310, 220, 310, 220));
    }
};

void BM_RecordArrowPressStep(benchmark::State& state)
{
    HistoryFixture f;
    f.selectKnob();
    const juce::KeyPress keys[] = { juce::KeyPress(juce::KeyPress::rightKey), juce::KeyPress(juce::KeyPress::leftKey) };
    int press = 0;
    for (auto _ : state)
    {
        // A press on the selection each time makes every arrow press a step of its own.
        state.PauseTiming();
        f.selectKnob();
        state.ResumeTiming();
        // Right and left alternate, so the knob returns to its place every two iterations.
        f.editor->getMask().keyPressed(keys[press++ % 2]);
    }
    state.counters["steps"] = (double) f.history.stepCount();
    state.counters["layout_bytes"] = (double) f.editor->captureDesign().layoutText().size();
}
BENCHMARK(BM_RecordArrowPressStep)->Unit(benchmark::kMillisecond);

void BM_UndoOrRedoDesignStep(benchmark::State& state)
{
    HistoryFixture f;
    f.selectKnob();
    // One arrow press records the single step that the loop undoes and redoes.
    f.editor->getMask().keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    bool undo = true;
    for (auto _ : state)
    {
        // Undo and redo alternate, so the history always has the step to act on: iteration 0
        // undoes, 1 redoes, 2 undoes again.
        benchmark::DoNotOptimize(undo ? f.history.undo() : f.history.redo());
        undo = !undo;
    }
}
BENCHMARK(BM_UndoOrRedoDesignStep)->Unit(benchmark::kMillisecond);
} // namespace
