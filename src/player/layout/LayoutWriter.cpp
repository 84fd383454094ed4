/*
 * Writes a PlayerLayout back as layout text. writeLayout builds a player element with its size,
 * resolution flag and optional website, then an images element, then one element per control in
 * vector order. controlElement writes position and size, then the attributes that
 * writtenAttributes lists. writtenAttributes walks kOrder and then kColours, so the attributes
 * always come out in the same order. PlayerDesign also uses writtenAttributes to decide whether
 * two controls write alike.
 */
#include "player/layout/LayoutWriter.h"

#include "player/layout/Base64Block.h"

namespace layout
{
namespace
{
// Properties in the order they are written, with how each is written.
enum class Form
{
    asText,
    asFlag,
    asInteger,
    asDecimal
};

struct Written
{
    PropertyId id;
    Form form;
};

// The write order; a property is written only when the control holds it.
constexpr Written kOrder[] = {
    { PropertyId::text, Form::asText },      { PropertyId::option, Form::asFlag },
    { PropertyId::action, Form::asInteger }, { PropertyId::groups, Form::asText },
    { PropertyId::image, Form::asText },     { PropertyId::range, Form::asText },
    { PropertyId::note, Form::asText },      { PropertyId::fontName, Form::asText },
    { PropertyId::fontSize, Form::asDecimal }, { PropertyId::justification, Form::asInteger },
    { PropertyId::frames, Form::asInteger },
};

juce::String format(const juce::var& value, Form form)
{
    // Flags become 1 or 0, integers are converted through int, decimals use var's own number
    // formatting, and text uses the value's string form.
    switch (form)
    {
    case Form::asFlag: return (bool) value ? "1" : "0";
    case Form::asInteger: return juce::String((int) value);
    case Form::asDecimal: return juce::var((double) value).toString();
    case Form::asText: break;
    }
    return value.toString();
}

std::unique_ptr<juce::XmlElement> controlElement(const LayoutControl& control)
{
    auto e = std::make_unique<juce::XmlElement>(elementName(control.kind));
    e->setAttribute("x", control.bounds.x);
    e->setAttribute("y", control.bounds.y);
    e->setAttribute("width", control.bounds.width);
    e->setAttribute("height", control.bounds.height);
    for (const auto& [name, value] : writtenAttributes(control))
        e->setAttribute(name, value);
    return e;
}
} // namespace

std::vector<std::pair<juce::String, juce::String>> writtenAttributes(const LayoutControl& control)
{
    std::vector<std::pair<juce::String, juce::String>> attributes;
    for (const auto& w : kOrder)
        if (const juce::var* v = control.properties.getVarPointer(propertyKey(w.id)))
            attributes.emplace_back(propertyKey(w.id).toString(), format(*v, w.form));
    for (const auto& colour : kColours)
        if (const juce::var* v = control.properties.getVarPointer(colour.attribute))
            attributes.emplace_back(colour.attribute, v->toString());
    return attributes;
}

std::string writeLayout(const PlayerLayout& layout)
{
    juce::XmlElement player("player");
    player.setAttribute("width", layout.width);
    player.setAttribute("height", layout.height);
    player.setAttribute("2x", layout.doubleRes ? "1" : "0");
    if (layout.website.isNotEmpty())
        player.setAttribute("website", layout.website);

    // The images element is written even when there are no images.
    auto* images = player.createNewChildElement("images");
    for (const auto& image : layout.images)
    {
        // An image without a name is written under its id, which imageIdOf accepts as an element
        // name when the text is read back.
        auto* element = images->createNewChildElement(image.name.isNotEmpty() ? image.name : juce::String(image.id));
        element->setAttribute("2x", image.doubleRes ? "1" : "0");
        element->addTextElement(encodeBase64Block(image.data));
    }
    for (const auto& control : layout.controls)
        player.addChildElement(controlElement(control).release());
    return player.toString().toStdString();
}
} // namespace layout
