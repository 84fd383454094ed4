#pragma once

#include <functional>
#include <string>
#include <vector>

// The command table of the orvel tool. Each command lives in its own source
// file and registers itself with a static CommandRegistration.
namespace orvel
{
// Exit codes shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;   // a file could not be read, written or loaded
constexpr int kExitMalformed = 2; // an instrument file is damaged or no instrument file
constexpr int kExitUsage = 64;    // wrong arguments

struct Command
{
    std::string name;
    std::string usage;   // arguments, e.g. "OUT.qv2 SAMPLE..."
    std::string summary; // one line for the command list
    std::string details; // option descriptions for "orvel NAME --help"
    // Gets the arguments after the command name; returns the exit code.
    std::function<int(const std::vector<std::string>& args)> run;
};

// Sorted by name.
const std::vector<Command>& commands();
const Command* findCommand(const std::string& name);

struct CommandRegistration
{
    explicit CommandRegistration(Command command);
};
} // namespace orvel
