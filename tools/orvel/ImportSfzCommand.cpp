// orvel import-sfz IN.sfz OUT.qv2: turn the regions of an SFZ instrument into
// groups and zones of a new project or of an existing one, and list what did
// not carry over.

#include "Arguments.h"
#include "Command.h"
#include "ProgressBar.h"
#include "ProjectSession.h"

#include "model/MInstrument.h"
#include "model/SfzImporter.h"
#include "platform/Utf8Path.h"

#include <filesystem>
#include <iostream>

namespace orvel
{
namespace
{
namespace fs = std::filesystem;

// Loads the project given by --into or starts a new instrument, imports the SFZ file into it and
// prints what was created and what did not carry over; it saves the result only when the import is
// complete or --allow-partial is given.
int run(const std::vector<std::string>& argv)
{
    // --allow-partial is a flag without value, --into takes a project path.
    const Arguments args(argv, { "--allow-partial" }, { "--into" });
    auto usage = [](const std::string& problem) {
        std::cerr << "orvel import-sfz: " << problem << "\n";
        return kExitUsage;
    };
    if (!args.ok())
        return usage(args.error());
    if (args.positionals().size() != 2)
        return usage("expects an SFZ file and an output project (orvel import-sfz IN.sfz OUT.qv2)");
    const std::string in = absolutePath(args.positionals()[0]);
    const std::string out = absolutePath(args.positionals()[1]);
    if (endsWithIgnoringCase(out, ".qve"))
        return usage("the import is saved as a project (.qv2), not an exported instrument");
    const bool allowPartial = args.has("--allow-partial");

    MInstrument instrument;
    const std::string* into = args.value("--into");
    if (into != nullptr)
    {
        if (const int code = loadProject(instrument, absolutePath(*into), false, "import-sfz"); code != kExitOk)
            return code;
    }
    else
        instrument.name = platform::utf8FromPath(platform::pathFromUtf8(in).stem());

    ProgressBar bar;
    ToolDelegate delegate(bar);
    instrument.setDelegate(&delegate);
    SfzImporter importer(instrument);
    SfzImporter::Options options;
    options.allowPartial = allowPartial;
    instrument.busy = true;
    const bool imported = importer.import(in, options);
    instrument.busy = false;
    instrument.setDelegate(nullptr);
    bar.clear();

    const SfzReport& report = importer.report();
    // A failed import exits 2 without saving; this covers files that cannot be read whole, such as
    // an include cycle.
    if (!imported)
    {
        std::cerr << "orvel import-sfz: cannot import " << in << ": " << report.error
                  << "\nNothing was written (--allow-partial imports what was read before the stop).\n";
        return kExitMalformed;
    }
    // A new instrument starts with an empty default group; the import replaces it.
    if (into == nullptr && report.groupsCreated > 0 && instrument.groupAt(0)->zoneCount() == 0)
        instrument.deleteGroup(instrument.groupAt(0));

    std::cout << "Imported " << in << ": " << report.groupsCreated << " group(s) and " << report.zonesCreated
              << " zone(s) created";
    // Skipped regions and missing samples are mentioned only when there are any.
    if (report.regionsSkipped > 0)
        std::cout << ", " << report.regionsSkipped << " region(s) skipped";
    if (report.missingSamples > 0)
        std::cout << ", " << report.missingSamples << " sample(s) missing";
    std::cout << "\n";
    if (!report.entries().empty())
    {
        std::cout << "Not carried over or changed:\n";
        for (const auto& e : report.entries())
            std::cout << "  " << (e.where.empty() ? "" : e.where + ": ") << e.text << "\n";
    }

    // The summary and the report entries are printed before this check, so the user sees which
    // samples are missing even though nothing is saved.
    if (!report.complete() && !allowPartial)
    {
        std::cerr << "orvel import-sfz: the import is incomplete (" << report.missingSamples
                  << " sample(s) missing); nothing was written (--allow-partial saves the rest)\n";
        return kExitFailure;
    }
    if (const int code = saveInstrument(instrument, out, false, "import-sfz"); code != kExitOk)
        return code;
    std::cout << "Saved " << out << "\n";
    // A saved partial import still exits 1, so scripts can tell it from a complete one.
    return report.complete() ? kExitOk : kExitFailure;
}

const CommandRegistration registration({
    "import-sfz",
    "IN.sfz OUT.qv2 [--into EXISTING.qv2] [--allow-partial]",
    "Import an SFZ instrument into a new project, or append it to an existing one",
    "Each region becomes a zone that loads its sample from disk; SFZ groups become\n"
    "groups (several when their regions follow different trigger, key switch,\n"
    "controller, channel or round-robin rules). Everything that does not carry\n"
    "over is listed with its file and line.\n"
    "  --into EXISTING.qv2   append to this project instead of a new instrument\n"
    "  --allow-partial       save even when samples are missing or reading stopped\n"
    "                        at a malformed, cyclic or oversized file (exit code 1)\n",
    run,
});
} // namespace
} // namespace orvel
