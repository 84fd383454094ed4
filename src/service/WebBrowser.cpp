/*
 * Opens web addresses in a browser. open accepts only http(s) addresses without whitespace and
 * turns BROWSER into argument lists with browserCommands. It then resolves each program the way a
 * shell would and starts the first one that launches, otherwise falling back to the system's
 * default browser. Started processes live in one process-wide list, guarded by a mutex.
 */
#include "service/WebBrowser.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace webbrowser
{
namespace
{
bool isWebAddress(const juce::String& address)
{
    const auto scheme = address.upToFirstOccurrenceOf("://", false, false).toLowerCase();
    return address.contains("://") && (scheme == "https" || scheme == "http") && !address.containsAnyOf(" \t\r\n");
}

// The program a command names, found the way the shell would.
juce::File findProgram(const juce::String& name)
{
    // A name containing a slash is taken from the working directory and never looked up in PATH.
    if (name.containsChar('/'))
    {
        const auto f = juce::File::getCurrentWorkingDirectory().getChildFile(name);
        return f.existsAsFile() ? f : juce::File();
    }
    juce::StringArray dirs;
    dirs.addTokens(juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", {});
    for (const auto& dir : dirs)
        if (dir.isNotEmpty())
            if (auto f = juce::File(dir).getChildFile(name); f.existsAsFile())
                return f;
    return {};
}

// Started browsers are kept until they end, so that they are reaped rather
// than left as zombies.
struct Launched
{
    std::mutex lock;
    std::vector<std::unique_ptr<juce::ChildProcess>> processes;

    bool start(const juce::StringArray& arguments)
    {
        std::scoped_lock guard(lock);
        // Finished children are dropped at each start, so the list holds only browsers that may
        // still be running.
        processes.erase(std::remove_if(processes.begin(), processes.end(),
                                       [](auto& p) { return !p->isRunning(); }),
                        processes.end());
        auto process = std::make_unique<juce::ChildProcess>();
        // Stream flags 0: none of the child's output is captured.
        if (!process->start(arguments, 0))
            return false;
        processes.push_back(std::move(process));
        return true;
    }
};

Launched& launched()
{
    static Launched l;
    return l;
}
} // namespace

std::vector<juce::StringArray> browserCommands(const juce::String& browserVariable, const juce::String& address)
{
    std::vector<juce::StringArray> commands;
    juce::StringArray entries;
    // Quote characters are honoured while splitting on colons, so a colon inside quotes stays
    // within its entry.
    entries.addTokens(browserVariable, ":", "\"'");
    for (const auto& entry : entries)
    {
        juce::StringArray arguments;
        arguments.addTokens(entry.trim(), " \t", "\"'");
        arguments.removeEmptyStrings();
        if (arguments.isEmpty())
            continue;
        bool placed = false;
        // Starts at 1: a "%s" in the program name itself is left alone.
        for (int i = 1; i < arguments.size(); ++i)
        {
            auto argument = arguments[i].unquoted();
            if (argument.contains("%s"))
            {
                argument = argument.replace("%s", address);
                placed = true;
            }
            arguments.set(i, argument);
        }
        arguments.set(0, arguments[0].unquoted());
        // Example: BROWSER="firefox:lynx -dump" gives {firefox, address} and {lynx, -dump,
        // address}.
        if (!placed)
            arguments.add(address);
        commands.push_back(arguments);
    }
    return commands;
}

bool open(const juce::String& address)
{
    if (!isWebAddress(address))
        return false;
    const auto browser = juce::SystemStats::getEnvironmentVariable(kBrowserVariable, {});
    for (auto arguments : browserCommands(browser, address))
    {
        const auto program = findProgram(arguments[0]);
        if (program == juce::File())
            continue;
        arguments.set(0, program.getFullPathName());
        if (launched().start(arguments))
            return true;
    }
    // Reached when BROWSER is unset, names nothing found, or every start failed.
    return juce::URL(address).launchInDefaultBrowser();
}
} // namespace webbrowser
