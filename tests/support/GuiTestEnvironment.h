#pragma once

// The framework's GUI side, set up once per test program as the standalone
// application sets it up. Each GUI test program registers it from one of its
// support files, at static initialisation:
//
//     [[maybe_unused]] const bool registered = guitest::registerEnvironment();
namespace guitest
{
struct Options
{
    // Also create the application object: windows take their class name from it.
    bool createApplication = false;
};

bool registerEnvironment(Options options = {});

// Whether an X display answered when the environment was set up.
bool displayReachable();
} // namespace guitest
