// orvel: the command-line companion of the sampler editor.

#include "Command.h"

#include "app/AppInfo.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace
{
// Lists every registered command, with names padded to the longest name plus two spaces so the
// summaries line up; with "new" and "render" the width is 6, so "new" is followed by 5 spaces.
void printUsage(std::ostream& out)
{
    out << "Usage: orvel COMMAND [ARGUMENTS]\n\nCommands:\n";
    size_t width = 0;
    for (const auto& c : orvel::commands())
        width = std::max(width, c.name.size());
    for (const auto& c : orvel::commands())
        out << "  " << c.name << std::string(width - c.name.size() + 2, ' ') << c.summary << "\n";
    out << "\nRun \"orvel COMMAND --help\" for the arguments of a command,\n"
           "\"orvel --version\" for the version.\n";
}

// Writes to stdout because help was asked for: the usage line, a blank line, the summary, then the
// details when there are any (they carry their own newlines).
void printCommandHelp(const orvel::Command& c)
{
    std::cout << "Usage: orvel " << c.name << " " << c.usage << "\n\n" << c.summary << "\n";
    if (!c.details.empty())
        std::cout << "\n" << c.details;
}
} // namespace

int main(int argc, char** argv)
{
    platform::useBinaryStandardStreams();
    std::vector<std::string> args = platform::commandLineArguments(argc, argv);
    // Drops the program's own name, so args[0] is the command.
    if (!args.empty())
        args.erase(args.begin()); // the program itself
    if (args.empty())
    {
        // With no command, the usage goes to stderr with the usage exit code, unlike an explicit
        // --help, which goes to stdout with success.
        printUsage(std::cerr);
        return orvel::kExitUsage;
    }
    const std::string& name = args.front();
    if (name == "--version" || name == "-V")
    {
        std::cout << "orvel " << appinfo::kEditorVersion << " (" << appinfo::kProductName << ", file format "
                  << appinfo::kEngineVersion << ")\n";
        return orvel::kExitOk;
    }
    if (name == "--help" || name == "-h" || name == "help")
    {
        // "help NAME" shows that command's help; with an unknown name or no name it falls back to
        // the general list.
        if (args.size() > 1)
            if (const orvel::Command* c = orvel::findCommand(args[1]))
            {
                printCommandHelp(*c);
                return orvel::kExitOk;
            }
        printUsage(std::cout);
        return orvel::kExitOk;
    }
    const orvel::Command* command = orvel::findCommand(name);
    if (command == nullptr)
    {
        std::cerr << "orvel: unknown command \"" << name << "\"\n\n";
        printUsage(std::cerr);
        return orvel::kExitUsage;
    }
    // Drops the command name so that run sees only the command's own arguments.
    args.erase(args.begin());
    // A --help or -h anywhere among the arguments shows the command's help instead of running it.
    for (const auto& a : args)
        if (a == "--help" || a == "-h")
        {
            printCommandHelp(*command);
            return orvel::kExitOk;
        }
    // A std::exception that escapes a command becomes a one-line message and the failure exit code
    // instead of ending the program.
    try
    {
        return command->run(args);
    }
    catch (const std::exception& e)
    {
        std::cerr << "orvel " << name << ": " << e.what() << "\n";
        return orvel::kExitFailure;
    }
}
