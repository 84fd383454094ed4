// orvel save IN.qv2 OUT: load a project and save it again, as a project or,
// when OUT ends in .qve, as an exported instrument.

#include "Arguments.h"
#include "Command.h"
#include "ProjectSession.h"

#include <iostream>

namespace orvel
{
namespace
{
int run(const std::vector<std::string>& argv)
{
    const Arguments args(argv, { "--allow-missing" }, {});
    if (!args.ok() || args.positionals().size() != 2)
    {
        std::cerr << "orvel save: " << (args.ok() ? "expects an input and an output file (orvel save IN.qv2 OUT)" : args.error())
                  << "\n";
        return kExitUsage;
    }
    const std::string in = absolutePath(args.positionals()[0]);
    const std::string out = absolutePath(args.positionals()[1]);
    MInstrument instrument;
    if (const int code = loadProject(instrument, in, args.has("--allow-missing"), "save"); code != kExitOk)
        return code;
    return saveInstrument(instrument, out, endsWithIgnoringCase(out, ".qve"), "save");
}

const CommandRegistration registration({
    "save",
    "IN.qv2 OUT.qv2|OUT.qve [--allow-missing]",
    "Load a project and save it as a project, or export it when OUT ends in .qve",
    "Samples are looked for where the stored paths lead from IN's folder. A sample\n"
    "that is not found is reported and nothing is written, unless --allow-missing\n"
    "asks to drop its zones.\n"
    "  --allow-missing    save without the zones whose samples are missing\n",
    run,
});
} // namespace
} // namespace orvel
