// orvel map OUT.qv2 SAMPLE...: add samples as zones to a group of a project,
// spread over key and velocity ranges the way the editor's sample import does,
// or (--auto) placed by their names and sounds.

#include "Arguments.h"
#include "Command.h"
#include "MapAuto.h"
#include "ProjectSession.h"
#include "model/SampleArrangement.h"

#include "engine/SampleFileKind.h"
#include "platform/Utf8Path.h"

#include <filesystem>
#include <iostream>

namespace orvel
{
namespace
{
// Without --group, the current group is used, or a new default group is created if there is none.
// With a name, the first group whose name matches exactly becomes current. If none matches, a
// group of that name is created.
SampleGroup* targetGroup(MInstrument& instrument, const std::string* name)
{
    if (name == nullptr)
    {
        if (SampleGroup* current = instrument.getCurrentGroup())
            return current;
        return instrument.createGroup(MInstrument::kDefaultGroupName);
    }
    for (int i = 0; i < instrument.groupCount(); ++i)
        if (instrument.groupAt(i)->name == *name)
        {
            instrument.setCurrentGroup(i);
            return instrument.groupAt(i);
        }
    return instrument.createGroup(*name);
}

// Adds the plan's zones in its order; answers the number of files that failed.
int addPlannedZones(MInstrument& instrument, SampleGroup& group, const AutoMapPlan& plan, ProgressBar& bar)
{
    const auto added = AutoMapping::addZones(instrument, group, plan, [&](int done, int total) {
        // The progress label names the file at position done in the plan's zone order.
        bar.update((float) done / (float) total, "loading " + plan.rows[(size_t) plan.zoneOrder[(size_t) done]].path);
        return true;
    });
    bar.clear();
    for (const std::string& path : added.failed)
        std::cerr << "orvel map: unable to load sample: " << path << ": " << sampleLoadProblem(path) << "\n";
    // The count of failed files is what turns the exit status into a failure even though the
    // project was saved.
    return (int) added.failed.size();
}

int runAuto(const Arguments& args, const SampleArrangement& a, const std::string& out)
{
    // The positionals after the first, which is the project, are the sample arguments.
    const std::vector<std::string> arguments(args.positionals().begin() + 1, args.positionals().end());
    const auto samples = expandSampleArguments(arguments);
    if (!samples)
        return kExitFailure;
    const bool dryRun = args.has("--dry-run");
    // The project first: a damaged one is refused before the slow part.
    MInstrument instrument;
    std::error_code ec;
    // A dry run never loads or writes the project. A project that does not exist yet starts as an
    // empty instrument.
    if (!dryRun && std::filesystem::exists(platform::pathFromUtf8(out), ec))
        if (const int code = loadProject(instrument, out, args.has("--allow-missing"), "map"); code != kExitOk)
            return code;

    AutoMapOptions options;
    // The manual --keys and --vels bounds are the limits the automatic placement reaches out to.
    options.lowKey = a.lowKey, options.highKey = a.highKey;
    options.lowVelocity = a.lowVelocity, options.highVelocity = a.highVelocity;
    ProgressBar bar;
    auto plan = planAutoMapping(args, *samples, options, bar);
    // planAutoMapping fails only on a bad --octave, so a failure is a usage error.
    if (!plan)
        return kExitUsage;
    // The files the names and sounds place keep their place; the others are
    // spread by the manual values like a plain import of just them.
    AutoMapping::spreadUnplaced(*plan, a);
    // The placement is printed before any zone is added, in a dry run and a real run alike.
    std::cout << autoMapJson(*plan, options.octaves) << "\n";
    if (dryRun)
        return kExitOk;

    SampleGroup* group = targetGroup(instrument, args.value("--group"));
    const int skipped = addPlannedZones(instrument, *group, *plan, bar);
    if (const int code = saveInstrument(instrument, out, false, "map"); code != kExitOk)
        return code;
    // Samples that loaded are saved even when others failed, and the exit status is then
    // kExitFailure.
    return skipped == 0 ? kExitOk : kExitFailure;
}

int run(const std::vector<std::string>& argv)
{
    // The first list holds switches tested with has, and the second holds options tested with
    // value.
    const Arguments args(argv,
                         { "--spread-keys", "--spread-vels", "--allow-missing", "--auto", "--dry-run", "--notes-alone",
                           "--no-pitch" },
                         { "--keys", "--vels", "--group", "--octave" });
    auto usage = [](const std::string& problem) {
        std::cerr << "orvel map: " << problem << "\n";
        return kExitUsage;
    };
    if (!args.ok())
        return usage(args.error());
    if (args.positionals().size() < 2)
        return usage("expects a project and at least one sample (orvel map OUT.qv2 SAMPLE...)");

    SampleArrangement a;
    // Without --keys or --vels, the ranges keep the defaults in SampleArrangement, which the help
    // text gives as 0-127.
    if (const std::string* keys = args.value("--keys"); keys != nullptr && !parseMidiRange(*keys, a.lowKey, a.highKey))
        return usage("--keys needs LO-HI with values 0 to 127, got \"" + *keys + "\"");
    if (const std::string* vels = args.value("--vels");
        vels != nullptr && !parseMidiRange(*vels, a.lowVelocity, a.highVelocity))
        return usage("--vels needs LO-HI with values 0 to 127, got \"" + *vels + "\"");
    a.distributeKeys = args.has("--spread-keys");
    a.distributeVelocities = args.has("--spread-vels");
    a = a.ordered();

    const std::string out = absolutePath(args.positionals()[0]);
    // An exported instrument is refused before any file is read or written.
    if (endsWithIgnoringCase(out, ".qve"))
        return usage("samples are mapped into projects (.qv2), not exported instruments");
    if (args.has("--auto"))
        return runAuto(args, a, out);
    // The auto-only options are refused here, after the --auto case has returned. Both has and
    // value are checked, because --octave takes a value.
    for (const char* autoOnly : { "--dry-run", "--notes-alone", "--no-pitch", "--octave" })
        if (args.has(autoOnly) || args.value(autoOnly) != nullptr)
            return usage(std::string(autoOnly) + " works with --auto only");

    MInstrument instrument;
    std::error_code ec;
    // An existing project is loaded and extended. Otherwise a new project is saved at out.
    if (std::filesystem::exists(platform::pathFromUtf8(out), ec))
        if (const int code = loadProject(instrument, out, args.has("--allow-missing"), "map"); code != kExitOk)
            return code;
    SampleGroup* group = targetGroup(instrument, args.value("--group"));

    std::vector<std::string> samples;
    for (auto it = args.positionals().begin() + 1; it != args.positionals().end(); ++it)
        samples.push_back(absolutePath(*it));
    ProgressBar bar;
    // The import reports its progress through this callback, and the label names the sample at
    // index done.
    const ArrangedZones arranged = sampleArrangement::import(instrument, *group, samples, a, [&](int done, int total) {
        bar.update((float) done / (float) total, "loading " + samples[(size_t) done]);
    });
    bar.clear();
    for (const std::string& path : arranged.failed)
        std::cerr << "orvel map: unable to load sample: " << path << ": " << sampleLoadProblem(path) << "\n";
    const int skipped = (int) arranged.failed.size();

    if (const int code = saveInstrument(instrument, out, false, "map"); code != kExitOk)
        return code;
    return skipped == 0 ? kExitOk : kExitFailure;
}

const CommandRegistration registration({
    "map",
    "OUT.qv2 SAMPLE... [--keys LO-HI] [--vels LO-HI] [--spread-keys] [--spread-vels] [--group NAME] [--allow-missing]\n"
    "          [--auto [--dry-run] [--octave C3|C4] [--notes-alone] [--no-pitch]]",
    "Add samples as zones to a group of a project (created when missing)",
    "Each sample becomes a zone over the key and velocity ranges, with its root note\n"
    "in the middle of its keys unless the file names one. Samples that cannot be\n"
    "read are reported one per line and skipped; the others are saved, and the exit\n"
    "status is then 1.\n"
    "  --keys LO-HI       key range, 0-127 by default\n"
    "  --vels LO-HI       velocity range, 0-127 by default\n"
    "  --spread-keys      give each sample an equal share of the key range\n"
    "  --spread-vels      give each sample an equal share of the velocity range\n"
    "  --group NAME       the group to add to, created when missing (default: the\n"
    "                     project's current group)\n"
    "  --allow-missing    keep going when OUT's own samples cannot all be loaded\n"
    "                     (their zones are dropped)\n"
    "  --auto             place each sample by its name and sound: the root note\n"
    "                     from a note in the name (C#3, Eb-1, 060), else the file's\n"
    "                     sampler chunk, else its detected pitch; each root reaches\n"
    "                     halfway to its neighbours and out to the --keys bounds;\n"
    "                     velocity layers (v1, pp..ff, a number after the note)\n"
    "                     split --vels in order; round robins (rr1, seq2) take\n"
    "                     turns: the group's overlap becomes Round Robin Trigger,\n"
    "                     or, when other zones lie in the group, they go to a new\n"
    "                     group named after it plus \" Round Robin\".\n"
    "                     Folders stand for their audio files. Files nothing\n"
    "                     places are spread by the options above. Prints the\n"
    "                     placement as JSON.\n"
    "  --dry-run          with --auto: print the placement, change nothing\n"
    "  --octave C3|C4     with --auto: the name of note 60 (default C3)\n"
    "  --notes-alone      with --auto: each root maps to its own key only\n"
    "  --no-pitch         with --auto: never detect pitch\n",
    run,
});
} // namespace
} // namespace orvel
