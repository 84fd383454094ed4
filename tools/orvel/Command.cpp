/*
 * Keeps the command table in a function-local static, so the registration objects in other source
 * files can insert into it during static initialisation in any order; each insert keeps the table
 * sorted by name.
 */
#include "Command.h"

#include <algorithm>

namespace orvel
{
namespace
{
std::vector<Command>& table()
{
    static std::vector<Command> all;
    return all;
}
} // namespace

CommandRegistration::CommandRegistration(Command command)
{
    auto& all = table();
    auto at = std::lower_bound(all.begin(), all.end(), command.name,
                               [](const Command& c, const std::string& name) { return c.name < name; });
    all.insert(at, std::move(command));
}

const std::vector<Command>& commands()
{
    return table();
}

const Command* findCommand(const std::string& name)
{
    for (const Command& c : table())
        if (c.name == name)
            return &c;
    return nullptr;
}
} // namespace orvel
