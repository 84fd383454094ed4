// Replays the seeds and every input of a past finding (regressions/TARGET/*)
// through the fuzz harnesses, in every build that has tests: a sanitizer build
// shows a returning fault as a report, any build as a broken invariant.

#include "FuzzSupport.h"
#include "SeedCorpus.h"

#include "engine/MWaveFile.h"
#include "model/ExportedInstrumentReader.h"
#include "model/ExsImporter.h"
#include "model/SfzImporter.h"
#include "model/MInstrument.h"
#include "player/layout/LayoutReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Pairs a folder name with the harness that replays its files; the same name is used under the
// written seeds and under the regressions folder.
struct Target
{
    const char* folder;
    int (*harness)(const uint8_t*, size_t);
};

// Each of the six harnesses appears once, so both tests cover every target.
const Target kTargets[] = {
    { fuzzsupport::kProjectSeeds, fuzztarget::projectFile },
    { fuzzsupport::kExportedSeeds, fuzztarget::exportedInstrument },
    { fuzzsupport::kExsSeeds, fuzztarget::exsImport },
    { fuzzsupport::kSfzSeeds, fuzztarget::sfzImport },
    { fuzzsupport::kWaveSeeds, fuzztarget::waveFile },
    { fuzzsupport::kLayoutSeeds, fuzztarget::layoutReader },
};

// Reads the whole file as raw bytes; an empty file gives an empty vector, which the harness still
// receives with size 0.
std::vector<uint8_t> bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Runs every file of `folder` through the harness; returns how many ran.
int replay(const fs::path& folder, const Target& target)
{
    int count = 0;
    // The error_code overload turns a missing folder into a plain false instead of an exception,
    // so a target without findings replays nothing and returns 0.
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return 0;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        // Tags any failure in this iteration with the input's path, so a fault that comes back can
        // be traced to its file.
        SCOPED_TRACE(entry.path().string());
        const auto bytes = bytesOf(entry.path());
        // Harnesses return 0 for every input; a fault shows instead as an abort from FUZZ_CHECK or
        // as a sanitizer report inside the call.
        EXPECT_EQ(target.harness(bytes.data(), bytes.size()), 0);
        ++count;
    }
    return count;
}

// Sums the zones over all groups, the measure expectValid uses to judge whether a seed was read in
// full.
int zonesIn(const MInstrument& instrument)
{
    int zones = 0;
    for (int g = 0; g < instrument.groupCount(); ++g)
        zones += instrument.groupAt(g)->zoneCount();
    return zones;
}

// Seeds are only worth their name when the readers take them whole, samples included.
void expectValid(const fs::path& seeds, const std::string& samples)
{
    for (const auto& entry : fs::directory_iterator(seeds / fuzzsupport::kProjectSeeds))
    {
        // The harness reads inputs from its workspace, where the samples are.
        const std::string path = samples + "/seed.qv2";
        // Each copy overwrites the previous seed's, so the workspace holds one seed file at a
        // time.
        fs::copy_file(entry.path(), path, fs::copy_options::overwrite_existing);
        MInstrument instrument;
        EXPECT_TRUE(instrument.load(path)) << instrument.fileError;
        // Both seed instruments are built with at least two zones, so a lower count means a zone
        // or its sample was lost on load.
        EXPECT_GE(zonesIn(instrument), 2) << entry.path();
    }
    for (const auto& entry : fs::directory_iterator(seeds / fuzzsupport::kExportedSeeds))
    {
        // Exported seeds are read where they were written, without the relocating delegate that
        // the EXS loop sets.
        ExportedInstrumentReader reader;
        MInstrument instrument;
        EXPECT_TRUE(reader.load(instrument, entry.path().string())) << reader.error();
        EXPECT_GE(zonesIn(instrument), 2) << entry.path();
    }
    for (const auto& entry : fs::directory_iterator(seeds / fuzzsupport::kExsSeeds))
    {
        MInstrument instrument;
        // The delegate answers samples the seed cannot find with the workspace files of the same
        // name.
        instrument.setDelegate(&fuzzsupport::relocatingDelegate());
        ExsImporter importer(instrument);
        EXPECT_TRUE(importer.import(entry.path().string()));
        EXPECT_GE(importer.report().zonesCreated, 1) << entry.path();
        // An EXS seed counts as whole only if at least one zone was created and none was skipped.
        EXPECT_TRUE(importer.report().skippedZones.empty()) << entry.path();
    }
    for (const auto& entry : fs::directory_iterator(seeds / fuzzsupport::kSfzSeeds))
    {
        // Seeds name the samples of the workspace, beside which the harness reads them.
        const std::string path = samples + "/seed.sfz";
        fs::copy_file(entry.path(), path, fs::copy_options::overwrite_existing);
        MInstrument instrument;
        SfzImporter importer(instrument);
        EXPECT_TRUE(importer.import(path)) << importer.report().error;
        EXPECT_GE(importer.report().zonesCreated, 2) << entry.path();
        // complete() must hold besides the zone count; the formatted report shows what was left
        // out when it does not.
        EXPECT_TRUE(importer.report().complete()) << entry.path() << "\n" << importer.report().format();
    }
    for (const auto& entry : fs::directory_iterator(seeds / fuzzsupport::kLayoutSeeds))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        layout::PlayerLayout read;
        const layout::LayoutReadResult result = layout::readLayout(text, read);
        EXPECT_TRUE(result.ok) << entry.path() << ": " << result.message;
        EXPECT_FALSE(read.controls.empty()) << entry.path();
    }
    for (const auto& entry : fs::directory_iterator(seeds / fuzzsupport::kWaveSeeds))
    {
        MWaveFile wav;
        EXPECT_TRUE(wav.open(entry.path().string())) << entry.path();
    }
}
} // namespace

// Seeds go to a temporary folder, are checked as valid, then replayed; every target's folder must
// replay at least one file.
TEST(FuzzHarness, SeedsAreValidAndReplayCleanly)
{
    fuzzsupport::playEveryInputLong();
    testsupport::TempDir dir;
    ASSERT_TRUE(fuzzsupport::writeSeeds(dir.path().string()));
    expectValid(dir.path(), fuzzsupport::workspace());
    for (const Target& target : kTargets)
        EXPECT_GT(replay(dir.path() / target.folder, target), 0) << target.folder;
}

TEST(FuzzHarness, FindingsStayFixed)
{
    fuzzsupport::playEveryInputLong();
    // The count is ignored here: a target with no regressions folder or no findings replays
    // nothing and passes.
    for (const Target& target : kTargets)
        replay(fs::path(ORVEL_FUZZ_REGRESSIONS_DIR) / target.folder, target);
}
