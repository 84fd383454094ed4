// The workspace with a large group: repainting the key x velocity map, and
// the whole chain after a zone is dragged (the map's drag handler, the main
// component's recomputation and the repaint of the map).

#include "app/CEditorApp.h"
#include "app/MessageBoxes.h"
#include "editor/CMainComponent.h"
#include "../tests/support/WavWriter.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr int kZones = 2000;

void initialiseGui()
{
    static const auto* gui = [] {
        messageboxes::setSuppressed(true);
        const auto settings = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("orvel-bench-settings");
        ::setenv("ORVEL_SETTINGS_DIR", settings.getFullPathName().toRawUTF8(), 1);
        // The editor's tool windows need the standalone application's X error handling.
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new CEditorApp(); };
        auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
        new CEditorApp();
        return initialiser;
    }();
    juce::ignoreUnused(gui);
}

std::string sampleFile()
{
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("orvel-bench-zone.wav");
    testsupport::WavWriter()
        .format(1, 1, 44100, 16)
        .data(testsupport::WavWriter::pcm16(testsupport::rampFrames(256)))
        .write(file.getFullPathName().toStdString());
    return file.getFullPathName().toStdString();
}

// Velocity layers and round-robin copies over the keyboard, from one to a
// few keys wide, so that many zones carry labels and most overlap.
void fillGroup(MInstrument& instrument, SampleGroup& group)
{
    const auto path = sampleFile();
    std::mt19937 random(3);
    SampleGroup::ZoneBatch batch(group);
    for (int i = 0; i < kZones; ++i)
    {
        const int key = 21 + (i / 16) % 88;
        const int layer = i % 4;
        group.addZone(instrument.createZone(path, key, std::min(127, key + (int) (random() % 3)), layer * 32,
                                            layer * 32 + 31, key));
    }
}

void paintMap(CMapping& map, juce::Image& image)
{
    juce::Graphics g(image);
    map.paintEntireComponent(g, false);
}

void BM_MapRepaint(benchmark::State& state)
{
    initialiseGui();
    CMainComponent editor;
    editor.setSize((int) state.range(0), (int) state.range(1));
    fillGroup(editor.getInstrument(), *editor.getInstrument().getCurrentGroup());
    auto& map = editor.getMapView();
    juce::Image image(juce::Image::ARGB, map.getWidth(), map.getHeight(), true);
    // The map was on screen before: its labels are rendered.
    paintMap(map, image);
    for (auto _ : state)
        paintMap(map, image);
    state.counters["zones"] = kZones;
}
// A window of 1100 x 700 and one of 1920 x 1080.
BENCHMARK(BM_MapRepaint)->Args({ 1100, 650 })->Args({ 1920, 1030 })->Unit(benchmark::kMillisecond);

// A repaint after every zone changed (all selected, then none), labels kept.
void BM_MapRepaintAllZonesChanged(benchmark::State& state)
{
    initialiseGui();
    CMainComponent editor;
    editor.setSize(1100, 650);
    auto& group = *editor.getInstrument().getCurrentGroup();
    fillGroup(editor.getInstrument(), group);
    auto& map = editor.getMapView();
    juce::Image image(juce::Image::ARGB, map.getWidth(), map.getHeight(), true);
    paintMap(map, image);
    bool all = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        all = !all;
        group.clearSelection();
        if (all)
            for (int i = 0; i < group.zoneCount(); ++i)
                group.addToSelection(group.zoneAt(i));
        state.ResumeTiming();
        paintMap(map, image);
    }
}
BENCHMARK(BM_MapRepaintAllZonesChanged)->Unit(benchmark::kMillisecond);

// The first paint of a freshly opened group, labels rendered from scratch.
void BM_MapFirstPaint(benchmark::State& state)
{
    initialiseGui();
    CMainComponent editor;
    editor.setSize(1100, 650);
    fillGroup(editor.getInstrument(), *editor.getInstrument().getCurrentGroup());
    auto& map = editor.getMapView();
    juce::Image image(juce::Image::ARGB, map.getWidth(), map.getHeight(), true);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Another width: every label is rendered anew.
        map.setSize(map.getWidth() % 2 == 0 ? map.getWidth() + 1 : map.getWidth() - 1, map.getHeight());
        state.ResumeTiming();
        paintMap(map, image);
    }
}
BENCHMARK(BM_MapFirstPaint)->Unit(benchmark::kMillisecond);

void BM_DragOneZoneAndRecompute(benchmark::State& state)
{
    initialiseGui();
    CMainComponent editor;
    editor.setSize(1100, 650);
    auto& group = *editor.getInstrument().getCurrentGroup();
    fillGroup(editor.getInstrument(), group);
    auto& map = editor.getMapView();
    auto* zone = group.zoneAt(kZones / 2);
    group.selectOnly(zone);
    // The sample sheet shows the dragged zone: its rows re-read at every step.
    editor.selectionChanged(false);
    const auto centre = map.zoneRectangle(*zone).getCentre().toFloat();
    const float kw = (float) map.getWidth() / 128.0f;
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    auto event = [&](juce::Point<float> p) {
        return juce::MouseEvent(source, p, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &map, &map, now,
                                centre, now, 1, true);
    };
    map.mouseDown(event(centre));
    juce::Image image(juce::Image::ARGB, map.getWidth(), map.getHeight(), true);
    const bool withPaint = state.range(0) != 0;
    int step = 0;
    for (auto _ : state)
    {
        // One key to the right and back: every step changes the zone.
        const auto before = map.zoneRectangle(*zone);
        map.mouseDrag(event(centre.translated((step++ & 1) ? 0.0f : kw * 1.5f, 0.0f)));
        if (withPaint)
        {
            // The area the map asks to repaint: the one the zone left and the one it covers.
            juce::Graphics g(image);
            g.reduceClipRegion(before.getUnion(map.zoneRectangle(*zone)).expanded(CMapping::kEdgeSlop));
            map.paintEntireComponent(g, false);
        }
    }
    map.mouseUp(event(centre));
}
BENCHMARK(BM_DragOneZoneAndRecompute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
