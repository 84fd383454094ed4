#include "support/GuiTestEnvironment.h"

#include "app/CEditorApp.h"
#include "app/MessageBoxes.h"

#include <gtest/gtest.h>

#include <memory>

namespace guitest
{
namespace
{
bool reachable = false;

class GuiEnvironment : public ::testing::Environment
{
public:
    explicit GuiEnvironment(Options o) : options(o) {}

    void SetUp() override
    {
        // No test may wait on a box nobody can press.
        messageboxes::setSuppressed(true);
        // A standalone application installs the X error handlers (a display
        // without a window manager answers some window queries with errors).
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new CEditorApp(); };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        reachable = CEditorApp::hasDisplay();
        if (options.createApplication)
            application = std::make_unique<CEditorApp>();
    }

    void TearDown() override
    {
        application.reset();
        initialiser.reset();
    }

private:
    const Options options;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<CEditorApp> application;
};
} // namespace

bool registerEnvironment(Options options)
{
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment(options));
    return true;
}

bool displayReachable()
{
    return reachable;
}
} // namespace guitest
