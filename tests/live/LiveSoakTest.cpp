// The editor's live audio path against a real JACK server (dummy driver):
// a dense scenario while the message thread edits, judged from the server's
// side (recorded ports, xruns) and from inside the callback.

#include "live/JackServer.h"
#include "live/LiveSoak.h"

#include "app/AppTestSupport.h"
#include "editor/CAudioCallbackProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace
{
constexpr double kCiSeconds = 60.0;
// About 50 notes a second: three faults after the warm-up.
constexpr double kFaultSeconds = 65.0;

#define SKIP_WITHOUT_JACK()                                                          \
    do                                                                               \
    {                                                                                \
        SKIP_WITHOUT_DISPLAY();                                                      \
        if (!livetest::JackServer::installed())                                      \
            GTEST_SKIP() << "jackd is not installed (scripts/install-deps.sh adds it)"; \
    } while (false)

livetest::SoakFigures soak(double seconds)
{
    livetest::SoakOptions options;
    options.seconds = seconds;
    options.outputFolder = apptest::outputFolder().getFullPathName().toStdString();
    livetest::SoakFigures figures;
    std::string error;
    EXPECT_TRUE(livetest::runSoak(options, figures, error)) << error;
    std::cout << livetest::describe(figures) << std::flush;
    return figures;
}
} // namespace

TEST(LiveSoak, TheLivePathHoldsUnderADenseScenarioWithEdits)
{
    SKIP_WITHOUT_JACK();
    const auto figures = soak(livetest::soakSecondsFromEnvironment(kCiSeconds));
    for (const auto& failure : livetest::soakFailures(figures))
        ADD_FAILURE() << failure;
}

// A sleep of one block in the callback on one note in a thousand must not
// pass: the soak is only worth running if it catches that.
TEST(LiveSoak, ASleepingCallbackIsCaught)
{
    SKIP_WITHOUT_JACK();
    ::setenv(CAudioCallbackProbe::kStallEnvironment, "1000", 1);
    const auto figures = soak(kFaultSeconds);
    ::unsetenv(CAudioCallbackProbe::kStallEnvironment);

    EXPECT_GE(figures.injectedStalls, 1);
    EXPECT_GE(figures.stalls, figures.injectedStalls);
    // Whether the server also counts an xrun for a stall depends on how late
    // its own cycle was; the callback's own measurement is what must fail.
    if (figures.xrunsFromEditor < 1)
        std::cout << "note: the server reported no xrun after the stalls\n";
    EXPECT_FALSE(livetest::soakFailures(figures).empty());
}
