// Running another program without a shell; the tool tests run the orvel
// tool this way on every system.

#include "platform/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(ProgramRun, WindowsCommandLineSplitsBackIntoTheSameArguments)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string line;
    };
    const Case cases[] = {
        { { "orvel.exe", "info", "p.qv2" }, "orvel.exe info p.qv2" },
        { { "a b", "" }, "\"a b\" \"\"" },
        { { "say \"hi\"" }, "\"say \\\"hi\\\"\"" },
        // Backslashes are literal except before a quote.
        { { "C:\\Samples\\" }, "C:\\Samples\\" },
        { { "C:\\My Samples\\" }, "\"C:\\My Samples\\\\\"" },
        { { "a\\\"b" }, "\"a\\\\\\\"b\"" },
        { { "tab\there" }, "\"tab\there\"" },
        { { "Flügel 音" }, "\"Flügel 音\"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::windowsCommandLine(c.arguments), c.line);
}

TEST(ProgramRun, AProgramThatCannotStartIsAFailureNotAnExitCode)
{
    TempDir dir;
    EXPECT_EQ(platform::runProgram({ { dir.file("missing-program") }, "", "", "" }), -1);
    EXPECT_EQ(platform::runProgram({}), -1);
    const ProgramOutput missingFolder = runProgram(dir.file("missing-program"), {}, dir.path() / "missing");
    EXPECT_EQ(missingFolder.code, -1);
}
