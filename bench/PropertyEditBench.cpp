// One edit in the sample sheet with 2,000 selected zones, with the
// recomputation the main component runs for it: what a slider step costs
// while the user drags (it must stay well under a frame, 16 ms).

#include "editor/CUIListener.h"
#include "editor/properties/CPropertyUpdate.h"
#include "editor/properties/CRangeProperty.h"
#include "editor/properties/SampleSheet.h"
#include "model/MInstrument.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Recomputes as the main component does after each operation.
class Recomputing : public CUIListener
{
public:
    Recomputing(MInstrument& i, juce::PropertyPanel& p) : instrument(i), panel(p) {}
    void addSamples(int, const juce::StringArray&) override {}
    void deleteSample(SampleZone*, bool) override {}
    void removeGroup(SampleGroup*) override {}
    void shiftGroup(SampleGroup*, bool) override {}
    void toggleGroupSelection(SampleGroup*) override {}
    void namesChanged() override {}
    void groupChanged() override {}
    void selectionChanged(bool) override {}
    void zonesEdited(bool rangesChanged) override
    {
        panel.refreshAll();
        if (rangesChanged)
            instrument.getCurrentGroup()->rebuildZoneGrid();
        instrument.applyParameters();
    }
    void parametersEdited(bool groupLevel) override
    {
        SampleGroup* g = instrument.getCurrentGroup();
        if (groupLevel)
            g->recomputeGroup();
        else
            for (int i = 0; i < g->selectionCount(); ++i)
                g->selectionAt(i)->computeEnvelope();
        instrument.applyParameters();
    }
    void reloadSelection() override
    {
        SampleGroup* g = instrument.getCurrentGroup();
        for (int i = 0; i < g->selectionCount(); ++i)
            g->selectionAt(i)->validateRegion();
        panel.refreshAll();
    }

private:
    MInstrument& instrument;
    juce::PropertyPanel& panel;
};

struct Setup
{
    juce::ScopedJuceInitialiser_GUI gui;
    MInstrument instrument;
    juce::PropertyPanel panel;
    Recomputing listener { instrument, panel };
    juce::Array<juce::PropertyComponent*> rows;

    explicit Setup(int zones)
    {
        SampleGroup& group = *instrument.getCurrentGroup();
        {
            const SampleGroup::ZoneBatch batch(group);
            for (int i = 0; i < zones; ++i)
            {
                auto zone = std::make_unique<SampleZone>(&instrument);
                zone->params.keyLow = zone->params.keyHigh = 21 + i % 88;
                zone->params.velLow = (i / 88) % 4 * 32;
                zone->params.velHigh = zone->params.velLow + 31;
                zone->params.release = 100.0f;
                group.addZone(std::move(zone));
            }
        }
        group.clearSelection();
        for (int i = 0; i < zones; ++i)
            group.addToSelection(group.zoneAt(i));
        rows = buildSampleSheet(group, listener);
        panel.addSection("Sample Properties", rows);
    }

    template <typename Row>
    Row& row(const char* label)
    {
        for (auto* r : rows)
            if (r->getName() == label)
                if (auto* typed = dynamic_cast<Row*>(r))
                    return *typed;
        std::abort();
    }
};

// A drag step of "Gain" ending the drag: every selected zone written and its
// envelope and gain values recomputed, then the instrument values.
void BM_SampleGainEdit(benchmark::State& state)
{
    Setup setup((int) state.range(0));
    juce::Slider& gain = setup.row<CPropertyUpdate>("Gain").getSlider();
    double value = -6.0;
    for (auto _ : state)
    {
        const juce::Slider::ScopedDragNotification drag(gain);
        gain.setValue(value, juce::sendNotificationSync);
        value = value == -6.0 ? -5.0 : -6.0;
    }
}
BENCHMARK(BM_SampleGainEdit)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A step of "Key Range": every zone written, every row refreshed, the grid rebuilt.
void BM_SampleKeyRangeEdit(benchmark::State& state)
{
    Setup setup((int) state.range(0));
    juce::Slider& range = setup.row<CRangeProperty>("Key Range").getSlider();
    int low = 40;
    for (auto _ : state)
    {
        range.setMinAndMaxValues(low, low + 12, juce::sendNotificationSync);
        low = low == 40 ? 41 : 40;
    }
}
BENCHMARK(BM_SampleKeyRangeEdit)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Building the sheet for the selection (after every selection change).
void BM_BuildSampleSheet(benchmark::State& state)
{
    Setup setup((int) state.range(0));
    for (auto _ : state)
    {
        setup.panel.clear();
        setup.rows = buildSampleSheet(*setup.instrument.getCurrentGroup(), setup.listener);
        setup.panel.addSection("Sample Properties", setup.rows);
    }
}
BENCHMARK(BM_BuildSampleSheet)->Arg(2000)->Unit(benchmark::kMicrosecond);
} // namespace
