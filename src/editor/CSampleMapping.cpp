/*
 * Builds a fixed-size panel of four 0..127 inc/dec sliders for the key and velocity range, two
 * toggles for spreading files over keys and velocities, and a section for mapping by file name
 * whose options are enabled only while its toggle is on. prepareFor presets the panel for an
 * import, takeArrangement puts the ranges in order and reads them with the spreading choices, and
 * autoMapOptions joins a given arrangement with the name options.
 */
#include "CSampleMapping.h"

namespace
{
constexpr int kLabelWidth = 90;
constexpr int kSliderWidth = 100;
constexpr int kRowHeight = 20;
constexpr int kTextBoxWidth = 50;
constexpr int kLeftColumn = 0;
// Two columns of label and slider pairs; the right one starts 210 pixels in.
constexpr int kRightColumn = 210;
constexpr int kKeyRow = 0;
constexpr int kVelocityRow = 30;
constexpr int kKeyToggleRow = 60;
constexpr int kVelocityToggleRow = 80;

// Mapping by file name, below the manual values it falls back on.
constexpr int kMapByNameRow = 110;
constexpr int kOctaveRow = 132;
constexpr int kNameOptionsRow = 155;
constexpr int kOptionIndent = 20;
constexpr int kOctaveLabelWidth = 130;
constexpr int kOctaveBoxWidth = 70;
constexpr int kOptionWidth = 180;
constexpr const char* kMiddleCLabel = "Octave of middle C:";
} // namespace

CSampleMapping::CSampleMapping()
{
    // The sliders start at the full range, 0..127, for keys and for velocities.
    addSlider(lowKey, lowKeyLabel, "Low key:", kLeftColumn, kKeyRow, 0);
    addSlider(highKey, highKeyLabel, "High key:", kRightColumn, kKeyRow, 127);
    addSlider(lowVelocity, lowVelocityLabel, "Low Velocity:", kLeftColumn, kVelocityRow, 0);
    addSlider(highVelocity, highVelocityLabel, "High Velocity:", kRightColumn, kVelocityRow, 127);

    // By default files are spread over keys but not over velocities.
    distributeKeys.setToggleState(true, juce::dontSendNotification);
    distributeKeys.setBounds(0, kKeyToggleRow, kWidth, kRowHeight);
    addAndMakeVisible(distributeKeys);
    distributeVelocities.setToggleState(false, juce::dontSendNotification);
    distributeVelocities.setBounds(0, kVelocityToggleRow, kWidth, kRowHeight);
    addAndMakeVisible(distributeVelocities);

    addNameMappingControls();
    setSize(kWidth, kHeight);
}

void CSampleMapping::addNameMappingControls()
{
    mapByName.setToggleState(false, juce::dontSendNotification);
    mapByName.setBounds(0, kMapByNameRow, kWidth, kRowHeight);
    // Each click brings the options' enabled state in line with the toggle.
    mapByName.onClick = [this] { enableNameOptions(); };
    addAndMakeVisible(mapByName);

    middleCLabel.setText(kMiddleCLabel, juce::dontSendNotification);
    middleCLabel.setBounds(kOptionIndent, kOctaveRow, kOctaveLabelWidth, kRowHeight);
    addAndMakeVisible(middleCLabel);
    middleCOctave.addItem("C3", kMiddleCIsC3);
    middleCOctave.addItem("C4", kMiddleCIsC4);
    // C3 is the default convention for middle C.
    middleCOctave.setSelectedId(kMiddleCIsC3, juce::dontSendNotification);
    middleCOctave.setBounds(kOptionIndent + kOctaveLabelWidth, kOctaveRow, kOctaveBoxWidth, kRowHeight);
    addAndMakeVisible(middleCOctave);

    eachNoteAlone.setToggleState(false, juce::dontSendNotification);
    eachNoteAlone.setBounds(kOptionIndent, kNameOptionsRow, kOptionWidth, kRowHeight);
    addAndMakeVisible(eachNoteAlone);
    detectPitch.setToggleState(true, juce::dontSendNotification);
    detectPitch.setBounds(kOptionIndent + kOptionWidth, kNameOptionsRow, kOptionWidth, kRowHeight);
    addAndMakeVisible(detectPitch);
    // Run once here so that the options start disabled, matching the unticked toggle.
    enableNameOptions();
}

void CSampleMapping::enableNameOptions()
{
    const bool on = mapByName.getToggleState();
    for (juce::Component* option : { (juce::Component*) &middleCLabel, (juce::Component*) &middleCOctave,
                                     (juce::Component*) &eachNoteAlone, (juce::Component*) &detectPitch })
        option->setEnabled(on);
}

AutoMapOptions CSampleMapping::autoMapOptions(const SampleArrangement& arrangement) const
{
    // Ranges come from the ordered copy, not from the argument as given.
    const SampleArrangement a = arrangement.ordered();
    AutoMapOptions options;
    options.octaves = middleCOctave.getSelectedId() == kMiddleCIsC4 ? OctaveConvention::middleCIsC4
                                                                     : OctaveConvention::middleCIsC3;
    // halfwayRanges is the reverse of the each note alone box.
    options.halfwayRanges = !eachNoteAlone.getToggleState();
    options.detectPitch = detectPitch.getToggleState();
    options.lowKey = a.lowKey, options.highKey = a.highKey;
    options.lowVelocity = a.lowVelocity, options.highVelocity = a.highVelocity;
    return options;
}

void CSampleMapping::addSlider(juce::Slider& slider, juce::Label& label, const char* text, int x, int y, double value)
{
    label.setText(text, juce::dontSendNotification);
    label.setBounds(x, y, kLabelWidth, kRowHeight);
    addAndMakeVisible(label);

    slider.setSliderStyle(juce::Slider::IncDecButtons);
    // Whole numbers from 0 to 127.
    slider.setRange(0, 127, 1);
    slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, kTextBoxWidth, kRowHeight);
    // The buttons also change the value when dragged up or down.
    slider.setIncDecButtonsMode(juce::Slider::incDecButtonsDraggable_Vertical);
    slider.setValue(value, juce::dontSendNotification);
    slider.setBounds(x + kLabelWidth, y, kSliderWidth, kRowHeight);
    addAndMakeVisible(slider);
}

void CSampleMapping::prepareFor(int fileCount, int note)
{
    // Brings the options' enabled state back in line with the toggle before the panel is shown
    // again.
    enableNameOptions();
    // A single file turns both spreading toggles off; with more files they keep their last state.
    if (fileCount == 1)
    {
        distributeKeys.setToggleState(false, juce::dontSendNotification);
        distributeVelocities.setToggleState(false, juce::dontSendNotification);
    }
    // An out-of-range note, such as -1, leaves the key sliders as they were; otherwise both are
    // set to it, a one-key range.
    if (note >= 0 && note <= 127)
    {
        lowKey.setValue(note, juce::dontSendNotification);
        highKey.setValue(note, juce::dontSendNotification);
    }
}

SampleArrangement CSampleMapping::takeArrangement()
{
    // Reversed ranges are fixed in the sliders themselves by raising the high end. Example: low
    // velocity 100 and high 80 give 100..100.
    if (lowVelocity.getValue() > highVelocity.getValue())
        highVelocity.setValue(lowVelocity.getValue(), juce::dontSendNotification);
    if (highKey.getValue() < lowKey.getValue())
        highKey.setValue(lowKey.getValue(), juce::dontSendNotification);
    SampleArrangement a;
    a.lowKey = (int) lowKey.getValue();
    a.highKey = (int) highKey.getValue();
    a.lowVelocity = (int) lowVelocity.getValue();
    a.highVelocity = (int) highVelocity.getValue();
    a.distributeKeys = distributeKeys.getToggleState();
    a.distributeVelocities = distributeVelocities.getToggleState();
    return a;
}
