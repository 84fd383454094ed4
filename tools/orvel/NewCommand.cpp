// orvel new OUT.qv2: a new default instrument.

#include "Arguments.h"
#include "Command.h"
#include "ProjectSession.h"
#include "platform/Utf8Path.h"

#include <filesystem>
#include <iostream>

namespace orvel
{
namespace
{
// Parses the arguments, refuses an existing OUT unless --force is given, then saves a
// default-constructed instrument as a project (not an export) and returns saveInstrument's exit
// code.
int run(const std::vector<std::string>& argv)
{
    const Arguments args(argv, { "--force" }, {});
    if (!args.ok() || args.positionals().size() != 1)
    {
        std::cerr << "orvel new: " << (args.ok() ? "expects one output file (orvel new OUT.qv2)" : args.error())
                  << "\n";
        return kExitUsage;
    }
    const std::string out = absolutePath(args.positionals()[0]);
    std::error_code ec;
    // The error_code overload of exists() does not throw: when the check itself fails it yields
    // false, so the save goes ahead and saveInstrument reports any write failure.
    if (std::filesystem::exists(platform::pathFromUtf8(out), ec) && !args.has("--force"))
    {
        std::cerr << "orvel new: " << out << " exists; use --force to replace it\n";
        return kExitFailure;
    }
    MInstrument instrument;
    return saveInstrument(instrument, out, false, "new");
}

const CommandRegistration registration({
    "new",
    "OUT.qv2 [--force]",
    "Write a new default instrument project",
    "  --force    replace OUT when it exists\n",
    run,
});
} // namespace
} // namespace orvel
