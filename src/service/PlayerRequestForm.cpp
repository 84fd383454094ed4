/*
 * Asks the user for a player request in two modal forms: first the vendor and player names, then
 * an id prefilled from those names. Cancelling either form, suppressed message boxes, or a build
 * without modal loops yields no request. The id is not validated here.
 */
#include "service/PlayerRequestForm.h"

#include "app/MessageBoxes.h"
#include "service/PluginId.h"

#include <iostream>

namespace playerrequestform
{
namespace
{
void addButtons(juce::AlertWindow& form)
{
    // runModalLoop returns 1 for OK and 0 for Cancel; Return and Escape press them.
    form.addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    form.addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
}
} // namespace

std::unique_ptr<juce::AlertWindow> createNamesForm()
{
    auto form = std::make_unique<juce::AlertWindow>(
        "Request Custom Player", "Orvel sampler player with customized names will be built for you on server.",
        juce::MessageBoxIconType::NoIcon);
    for (auto* name : { kVendorField, kPlayerField })
    {
        form->addTextEditor(name, {}, name);
        // Each name field limits its length and characters as they are typed.
        form->getTextEditor(name)->setInputRestrictions(kMaxNameLength, kNameCharacters);
    }
    addButtons(*form);
    return form;
}

std::unique_ptr<juce::AlertWindow> createIdForm(const juce::String& vendor, const juce::String& player)
{
    auto form = std::make_unique<juce::AlertWindow>(
        juce::String(), "Unique ID based on your names: " + vendor + "/" + player, juce::MessageBoxIconType::NoIcon);
    form->addTextEditor(kIdField, {}, kIdField);
    auto* field = form->getTextEditor(kIdField);
    field->setInputRestrictions(pluginid::kIdLength, pluginid::kIdAlphabet);
    // Prefilled with the id makePluginId derives from both names; the user may edit it within the
    // id alphabet and length.
    field->setText(pluginid::makePluginId(vendor, player), false);
    addButtons(*form);
    return form;
}

std::optional<Request> ask()
{
    // With boxes suppressed the form is not shown; the cancel is logged to stderr instead.
    if (messageboxes::suppressed())
    {
        std::cerr << "[message box] Request Custom Player: cancelled (boxes are suppressed)" << std::endl;
        return std::nullopt;
    }
#if JUCE_MODAL_LOOPS_PERMITTED
    auto names = createNamesForm();
    // 0 means Cancel or Escape, which ends the request before the id form appears.
    if (names->runModalLoop() == 0)
        return std::nullopt;
    Request request;
    request.vendor = names->getTextEditorContents(kVendorField);
    request.player = names->getTextEditorContents(kPlayerField);

    auto id = createIdForm(request.vendor, request.player);
    if (id->runModalLoop() == 0)
        return std::nullopt;
    request.id = id->getTextEditorContents(kIdField);
    return request;
#else
    return std::nullopt;
#endif
}
} // namespace playerrequestform
