// Edits made through the sheets' rows are heard: rendering before and after
// a gain, pan, tuning, envelope, filter or effect edit differs as it should.

#include "RowDriver.h"
#include "RowTestSupport.h"

#include "editor/properties/EffectsSheet.h"
#include "editor/properties/GroupSheet.h"
#include "editor/properties/InstrumentSheet.h"
#include "editor/properties/SampleSheet.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace rowtest;

namespace
{
// Measurements of one render by listen, compared before and after an edit; onset and tail are read
// from the left channel only.
struct Heard
{
    double left = 0, right = 0;      // RMS while the note is held
    double onset = 0;                // RMS of the first 10 ms
    double tail = 0;                 // RMS from 300 ms after the note-off
    double frequency = 0;            // cycles per sample while held (upward zero crossings)
};

// The range [from, to) must be non-empty: an empty one divides zero by zero.
double rms(const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt(sum / (double) (to - from));
}

// Note 40 (the first selected zone) held for 8192 samples, then 30000 more.
Heard listen(MInstrument& inst)
{
    // The block size divides held (8192 = 128 × 64), so one iteration starts exactly at done ==
    // held and sends the note-off there. The total of 38192 is not a multiple of 64, so the last
    // block is clamped by std::min to 48 samples.
    constexpr int held = 8192, after = 30000, block = 64;
    std::vector<float> left(held + after), right(held + after);
    // 0x90 and 0x80 are the MIDI note-on and note-off status bytes for note 40.
    inst.addEventAt(0x90, 0, 40, 127, 0);
    for (int done = 0; done < held + after; done += block)
    {
        if (done == held)
            inst.addEventAt(0x80, 0, 40, 0, 0);
        // Each block writes at the current position of both buffers, so the render lands
        // contiguously.
        float* out[2] = { left.data() + done, right.data() + done };
        inst.processBlock(out, 2, std::min(block, held + after - done));
    }
    Heard h;
    h.left = rms(left, 0, held);
    h.right = rms(right, 0, held);
    // At the 44.1 kHz of the test files, 441 samples are 10 ms and 13230 are 300 ms, so the tail
    // window is the final 16770 samples.
    h.onset = rms(left, 0, 441);
    h.tail = rms(left, held + 13230, held + after);
    int first = -1, last = -1, crossings = 0;
    // The cycle count between the first and last upward crossing, divided by their distance, gives
    // cycles per sample. For example, crossings every 100 samples from 100 to 8100 give 80 / 8000
    // = 0.01.
    for (int i = 1; i < held; ++i)
        if (left[(size_t) i - 1] < 0.0f && left[(size_t) i] >= 0.0f)
        {
            first = first < 0 ? i : first;
            last = i;
            ++crossings;
        }
    // With fewer than two crossings there is no whole cycle, so frequency stays 0.
    h.frequency = crossings > 1 ? (crossings - 1) / (double) (last - first) : 0.0;
    return h;
}

// Chooses which sheet builder row() calls.
enum class Sheet
{
    instrument,
    effects,
    group,
    sample
};

// One row edit: apply finds the row on sheet by label, occurrence counting from zero, and sets
// value through the row's widget.
struct Step
{
    Sheet sheet;
    const char* label;
    int occurrence; // for labels a sheet repeats ("Mix")
    double value;
};

struct RenderCase
{
    const char* name;
    std::vector<Step> steps;
    // Receives the measurements from before any step and from after all steps, applied in order.
    std::function<void(const Heard& before, const Heard& after)> expect;
};

class RowRendering : public SheetFixture, public ::testing::WithParamInterface<RenderCase>
{
protected:
    // Rebuilds the whole sheet on every call so the rows show current values; clearing the panel
    // first drops the rows of the previous call. The post-decrement returns the occurrence-th row
    // named label (0 is the first), or null.
    juce::PropertyComponent* row(Sheet sheet, const char* label, int occurrence)
    {
        panel->clear();
        juce::Array<juce::PropertyComponent*> rows;
        switch (sheet)
        {
            case Sheet::instrument: rows = buildInstrumentSheet(*instrument, *listener); break;
            case Sheet::effects: rows = buildEffectsSheet(*instrument, *listener); break;
            case Sheet::group: rows = buildGroupSheet(*group, *listener); break;
            case Sheet::sample: rows = buildSampleSheet(*group, *listener); break;
        }
        panel->addSection("sheet", rows);
        for (auto* r : rows)
            if (r->getName() == label && occurrence-- == 0)
                return r;
        return nullptr;
    }

    void apply(const Step& step)
    {
        juce::PropertyComponent* r = row(step.sheet, step.label, step.occurrence);
        // The ASSERT returns from apply on a missing row, so a null row is never used.
        ASSERT_NE(r, nullptr) << step.label;
        // Sliders are dragged. Combo boxes take the value plus one, because JUCE reserves id 0 for
        // no selection. Toggles are clicked only when their state differs, since a click flips it.
        // pump lets the click's handling run.
        if (auto* slider = dynamic_cast<CSliderRow*>(r))
            dragTo(slider->getSlider(), step.value);
        else if (auto* choice = dynamic_cast<CChoiceProperty*>(r))
            choice->getComboBox().setSelectedId((int) step.value + 1, juce::sendNotificationSync);
        else if (auto* toggle = dynamic_cast<CBooleanProperty*>(r))
        {
            if (toggle->getState() != (step.value != 0.0))
            {
                toggle->getButton().triggerClick();
                pump(30);
            }
        }
        else
            FAIL() << "no way to set " << step.label;
    }
};

// Gain of -12 dB expects 10^(-12/20) ≈ 0.251 of the RMS. The tune ratios 2^(100/1200) ≈ 1.0595 and
// 2^(-12/12) = 0.5 treat the sample Tune value as cents and the group Tune value as semitones.
const RenderCase kCases[] = {
    { "SampleGain", { { Sheet::sample, "Gain", 0, -12.0 } },
      [](const Heard& b, const Heard& a) { EXPECT_NEAR(a.left / b.left, 0.251, 0.02); } },
    { "SamplePan", { { Sheet::sample, "Pan", 0, 1.0 } },
      [](const Heard& b, const Heard& a)
      {
          // Pan 1.0 must nearly silence the left channel while the right keeps its level within
          // 1%.
          EXPECT_LT(a.left, 0.01 * b.left);
          EXPECT_NEAR(a.right, b.right, 0.01 * b.right);
      } },
    { "SampleTune", { { Sheet::sample, "Tune", 0, 100.0 } },
      [](const Heard& b, const Heard& a) { EXPECT_NEAR(a.frequency / b.frequency, 1.0595, 0.01); } },
    { "GroupTune", { { Sheet::group, "Tune", 0, -12.0 } },
      [](const Heard& b, const Heard& a) { EXPECT_NEAR(a.frequency / b.frequency, 0.5, 0.01); } },
    { "SampleAttack", { { Sheet::sample, "Attack", 0, 2000.0 } },
      [](const Heard& b, const Heard& a) { EXPECT_LT(a.onset, 0.1 * b.onset); } },
    { "GroupGain", { { Sheet::group, "Gain", 0, -12.0 } },
      [](const Heard& b, const Heard& a) { EXPECT_NEAR(a.left / b.left, 0.251, 0.02); } },
    { "InstrumentVolume", { { Sheet::instrument, "Volume", 0, -12.0 } },
      [](const Heard& b, const Heard& a) { EXPECT_NEAR(a.left / b.left, 0.251, 0.03); } },
    { "LowPassFilter", { { Sheet::instrument, "Filter Type", 0, 1.0 }, { Sheet::instrument, "Filter Cutoff", 0, 0.001 } },
      [](const Heard& b, const Heard& a) { EXPECT_LT(a.left, 0.2 * b.left); } },
    { "Reverb", { { Sheet::effects, "Reverb", 0, 1.0 }, { Sheet::effects, "Mix", 3, 1.0 } },
      [](const Heard& b, const Heard& a)
      {
          // Without the effect the tail is silent. Occurrence 3 is the fourth "Mix" row, the
          // reverb mix after the distortion, delay and chorus mixes, set fully wet so the tail
          // must become audible.
          EXPECT_LT(b.tail, 1e-6);
          EXPECT_GT(a.tail, 1e-4);
      } },
    { "Delay", { { Sheet::effects, "Delay", 0, 1.0 }, { Sheet::effects, "Time", 0, 0.35 }, { Sheet::effects, "Feedback", 0, 0.5 } },
      [](const Heard& b, const Heard& a)
      {
          // Delay repeats at time 0.35 with feedback 0.5 must still sound in the tail window.
          EXPECT_LT(b.tail, 1e-6);
          EXPECT_GT(a.tail, 1e-4);
      } },
};
} // namespace

TEST_P(RowRendering, EditIsHeard)
{
    const RenderCase& c = GetParam();
    // Zero LFO depth keeps modulation from making the two renders differ beyond the edit;
    // applyParameters pushes it to the engine before the first render.
    instrument->params.lfoDepth = 0.0f;
    instrument->applyParameters();
    const Heard before = listen(*instrument);
    for (const Step& step : c.steps)
        apply(step);
    const Heard after = listen(*instrument);
    // A silent first render would make every before/after ratio meaningless.
    ASSERT_GT(before.left, 0.01);
    c.expect(before, after);
}

// Each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(Rows, RowRendering, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });
