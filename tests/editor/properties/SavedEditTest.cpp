// An edit of three selected zones reaches the saved project: typed into the
// sample sheet's "Gain", saved, and read back by the command-line tool.

#include "RowDriver.h"
#include "RowTestSupport.h"

#include "editor/properties/SampleSheet.h"

namespace
{
using SavedEdit = rowtest::SheetFixture;
} // namespace

TEST_F(SavedEdit, TypedGainOfThreeZonesIsSavedForAllThree)
{
    auto rows = buildSampleSheet(*group, *listener);
    panel->addSection("Sample Properties", rows);
    CPropertyUpdate* gain = nullptr;
    for (auto* row : rows)
        if (row->getName() == "Gain")
            gain = dynamic_cast<CPropertyUpdate*>(row);
    ASSERT_NE(gain, nullptr);
    rowtest::typeInto(*propertyrows::childWidget<juce::Label>(gain->getSlider()), "-6");

    const std::string path = dir.file("edited.qv2");
    ASSERT_TRUE(instrument->save(path, false)) << instrument->fileError;

    juce::ChildProcess tool;
    ASSERT_TRUE(tool.start(juce::StringArray { ORVEL_TOOL_PATH, "info", path.c_str() }));
    const juce::var info = juce::JSON::parse(tool.readAllProcessOutput());
    const juce::var& zones = info["groups"][0]["zones"];
    ASSERT_EQ(zones.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((double) zones[i]["params"]["gain"], -6.0) << "zone " << i;
    EXPECT_EQ((double) zones[3]["params"]["gain"], 0.0);
}
