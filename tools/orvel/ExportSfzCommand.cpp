// orvel export-sfz IN.qv2|IN.qve OUT.sfz: write a project or an exported
// instrument as an SFZ file and list what did not carry over.

#include "Arguments.h"
#include "Command.h"
#include "ProgressBar.h"
#include "ProjectSession.h"

#include "model/ExportedInstrumentReader.h"
#include "model/MInstrument.h"
#include "model/SfzWriter.h"

#include <filesystem>
#include <iostream>

namespace orvel
{
namespace
{
namespace fs = std::filesystem;

// Loads either an exported instrument or a project, writes it as SFZ and prints the counts and
// every report entry; it exits 64 on bad arguments, 2 on a damaged export and 1 when writing
// fails.
int run(const std::vector<std::string>& argv)
{
    // The command has no flags and takes only --copy-samples with a value.
    const Arguments args(argv, {}, { "--copy-samples" });
    auto usage = [](const std::string& problem) {
        std::cerr << "orvel export-sfz: " << problem << "\n";
        return kExitUsage;
    };
    if (!args.ok())
        return usage(args.error());
    if (args.positionals().size() != 2)
        return usage("expects an instrument and an SFZ file (orvel export-sfz IN.qv2|IN.qve OUT.sfz)");
    const std::string in = absolutePath(args.positionals()[0]);
    const std::string out = absolutePath(args.positionals()[1]);
    SfzWriter::Options options;
    // Without --copy-samples the writer keeps its own default for where sample files go.
    if (const std::string* dir = args.value("--copy-samples"))
        options.copySamplesDir = absolutePath(*dir);

    // The reader keeps the exported file open for the zones: it outlives the instrument.
    ExportedInstrumentReader exported;
    MInstrument instrument;
    // Only a name ending in ".qve", in any letter case, is read as an exported instrument; every
    // other name is loaded as a project.
    if (endsWithIgnoringCase(in, ".qve"))
    {
        ProgressBar bar;
        ToolDelegate delegate(bar);
        // The delegate points at objects local to this block, so it is set only for the load and
        // cleared before they go out of scope.
        instrument.setDelegate(&delegate);
        const bool loaded = exported.load(instrument, in);
        instrument.setDelegate(nullptr);
        // The progress bar is cleared before any message is printed, so the message does not land
        // on the bar's line.
        bar.clear();
        if (!loaded)
        {
            std::cerr << "orvel export-sfz: " << in << ": " << exported.error() << "\n";
            return kExitMalformed;
        }
    }
    else if (const int code = loadProject(instrument, in, false, "export-sfz"); code != kExitOk)
        return code;

    SfzWriter writer(instrument);
    const bool written = writer.write(out, options);
    const SfzReport& report = writer.report();
    if (!written)
    {
        std::cerr << "orvel export-sfz: " << report.error << "\n";
        return kExitFailure;
    }
    std::cout << "Wrote " << out << ": " << report.groupsCreated << " group(s), " << report.zonesCreated
              << " region(s)";
    // The sample count is printed only when sample files were written, so the summary line has no
    // sample part otherwise.
    if (report.samplesWritten > 0)
        std::cout << ", " << report.samplesWritten << " sample file(s) written";
    std::cout << "\n";
    if (!report.entries().empty())
    {
        std::cout << "Not carried over or changed:\n";
        for (const auto& e : report.entries())
            std::cout << "  " << (e.where.empty() ? "" : e.where + ": ") << e.text << "\n";
    }
    // Entries that did not carry over do not change the exit code; a written file always exits 0.
    return kExitOk;
}

const CommandRegistration registration({
    "export-sfz",
    "IN.qv2|IN.qve OUT.sfz [--copy-samples DIR]",
    "Write a project or an exported instrument as an SFZ file",
    "Samples are referenced relative to the SFZ file; the samples inside an\n"
    "exported instrument are written out as WAV files into \"OUT samples\" beside\n"
    "it (or DIR). Everything that does not carry over is listed.\n"
    "  --copy-samples DIR    copy every sample into DIR and reference it there\n",
    run,
});
} // namespace
} // namespace orvel
