// orvel layout export|import|info: the player layout of an instrument as a
// stand-alone XML file, and the reader's view of a layout as JSON.

#include "Arguments.h"
#include "Command.h"
#include "JsonWriter.h"

#include "model/InstrumentFileReader.h"
#include "player/layout/ActionCatalogue.h"
#include "player/layout/ImageHeader.h"
#include "player/layout/LayoutReader.h"
#include "player/layout/LayoutWriter.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace orvel
{
namespace
{
using namespace layout;

// The usage line is printed in parentheses after every problem that usage reports, so it lists all
// three actions and their arguments on one line.
const char* const kUsage = "orvel layout export IN.qv2|IN.qve OUT.xml | import IN.xml PROJECT.qv2 | info FILE";

// Prints the problem on stderr and answers kExitUsage, so each caller can write `return
// usage(...)` in one step.
int usage(const std::string& problem)
{
    std::cerr << "orvel layout: " << problem << " (" << kUsage << ")\n";
    return kExitUsage;
}

// Reads an instrument file's stored content; reports failures like "orvel info".
int readInstrument(const std::string& path, InstrumentFileReader::Kind kind, instrumentfile::StoredInstrument& out,
                   const char* command)
{
    InstrumentFileReader reader;
    using Result = InstrumentFileReader::Result;
    // Only ok counts as success. cannotOpen maps to kExitFailure and every other result to
    // kExitMalformed. Callers use `if (const int code = ...) return code;`, so any nonzero answer
    // ends the command.
    const Result result = reader.read(path, kind, out);
    if (result == Result::ok)
        return kExitOk;
    std::cerr << "orvel layout " << command << ": " << path << ": " << reader.error() << "\n";
    return result == Result::cannotOpen ? kExitFailure : kExitMalformed;
}

// Writes beside the target first, so a failure leaves the target as it was.
bool writeFileSafely(const std::string& path, const void* data, size_t size)
{
    const juce::File target(juce::String::fromUTF8(path.c_str()));
    juce::TemporaryFile temporary(target);
    {
        // The stream sits in its own block so that it is destroyed, and its file closed, before
        // the temporary is moved over the target.
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk() || !out.write(data, size))
            return false;
        // Flushing and then checking the status catches write errors that only appear once
        // buffered data is written out.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // The target is replaced only after a complete write. An early return leaves the target
    // untouched, and the temporary is removed when it is destroyed.
    return temporary.overwriteTargetFileWithTemporary();
}

bool readFile(const std::string& path, juce::MemoryBlock& out)
{
    return juce::File(juce::String::fromUTF8(path.c_str())).loadFileAsData(out);
}

// A layout file's text: up to its first zero byte, as the editor imports it.
std::string layoutTextOf(const juce::MemoryBlock& file)
{
    const char* data = static_cast<const char*>(file.getData());
    size_t size = 0;
    // Stops at the first zero byte. A file with no zero byte is taken whole, and an empty file
    // gives an empty string. For example, the bytes "<a/>", 0, "junk" give "<a/>".
    while (size < file.getSize() && data[size] != '\0')
        ++size;
    return std::string(data, size);
}

bool isInstrumentFile(const juce::MemoryBlock& file)
{
    // Files shorter than four bytes, or whose first four bytes differ from kMagic, are treated as
    // plain layout text.
    return file.getSize() >= 4 && std::memcmp(file.getData(), instrumentfile::kMagic, 4) == 0;
}

int exportLayout(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return usage("export expects an instrument file and an output file");
    instrumentfile::StoredInstrument stored;
    const std::string in = absolutePath(args[0]);
    // Kind::any accepts either kind of instrument file, matching the IN.qv2|IN.qve in the usage
    // line.
    if (const int code = readInstrument(in, InstrumentFileReader::Kind::any, stored, "export"))
        return code;
    // As the editor: an unreadable layout is exported as stored, with a warning.
    PlayerLayout layout;
    // The layout is parsed only to decide whether to warn. The bytes written are always
    // stored.layoutXml as stored.
    const LayoutReadResult result = readLayout(stored.layoutXml, layout);
    if (!result.ok)
        std::cerr << "orvel layout export: warning: the stored layout does not read (" << result.title << ": "
                  << result.message << "); exported as stored\n";
    std::string bytes = stored.layoutXml;
    // The single trailing zero byte is where layoutTextOf stops. This means an exported file
    // imports back as exactly the same text.
    bytes.push_back('\0');
    const std::string out = absolutePath(args[1]);
    if (!writeFileSafely(out, bytes.data(), bytes.size()))
    {
        std::cerr << "orvel layout export: cannot write " << out << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

int importLayout(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return usage("import expects a layout file and a project file");
    const std::string in = absolutePath(args[0]);
    const std::string projectPath = absolutePath(args[1]);
    juce::MemoryBlock file;
    if (!readFile(in, file))
    {
        std::cerr << "orvel layout import: cannot read " << in << "\n";
        return kExitFailure;
    }
    // Anything after the first zero byte in the file is ignored.
    const std::string text = layoutTextOf(file);
    PlayerLayout layout;
    // The layout is checked before the project is opened at all, so a layout that does not read
    // leaves the project untouched.
    const LayoutReadResult result = readLayout(text, layout);
    if (!result.ok)
    {
        std::cerr << "orvel layout import: " << in << ": " << result.title << ": " << result.message
                  << "; the project is unchanged\n";
        return kExitMalformed;
    }
    instrumentfile::StoredInstrument stored;
    // Only a project is accepted as the target. Reading it gives the stored field values needed to
    // find where the layout sits in the raw bytes.
    if (const int code = readInstrument(projectPath, InstrumentFileReader::Kind::project, stored, "import"))
        return code;

    // Only the layout text changes: every other byte of the project stays.
    juce::MemoryBlock project;
    // The raw bytes are read again so that everything except the layout is copied through
    // unchanged rather than rewritten from the model.
    if (!readFile(projectPath, project))
    {
        std::cerr << "orvel layout import: cannot read " << projectPath << "\n";
        return kExitFailure;
    }
    // The layout's offset is the sum of the sizes of the stored fields before it: each string
    // counts with its zero byte, plus the InstrumentParams block and the background image. For
    // example, with name "Pad", an empty vendor, an empty background name and no image, this gives
    // 19 + sizeof(InstrumentParams).
    const size_t at = 4 + 4 + 1 + stored.name.size() + 1 + stored.vendor.size() + 1 + sizeof(InstrumentParams)
                      + stored.backgroundFileName.size() + 1 + 4 + stored.backgroundImage.size();
    // The old length includes the layout's terminating zero byte.
    const size_t oldLength = stored.layoutXml.size() + 1;
    const char* bytes = static_cast<const char*>(project.getData());
    // The bounds test runs first, so memcmp never reads past the block. The comparison then
    // confirms that the computed offset really holds the stored layout and its zero byte.
    if (at + oldLength > project.getSize() || std::memcmp(bytes + at, stored.layoutXml.c_str(), oldLength) != 0)
    {
        std::cerr << "orvel layout import: " << projectPath << ": the stored layout is not where the file says\n";
        return kExitMalformed;
    }
    // The new file is the prefix up to the offset, then the new text and one zero byte, then the
    // tail after the old layout. For example, with offset 100, an old layout of 10 characters (11
    // bytes), a 150-byte file and 20 characters of new text, the result is 100 + 21 + 39 = 160
    // bytes.
    std::string updated(bytes, at);
    updated += text;
    updated.push_back('\0');
    updated.append(bytes + at + oldLength, project.getSize() - at - oldLength);
    if (!writeFileSafely(projectPath, updated.data(), updated.size()))
    {
        std::cerr << "orvel layout import: cannot write " << projectPath << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

// Every listed format has a name. A value outside the switch also falls through to "unknown".
const char* formatName(ImageFormat format)
{
    switch (format)
    {
    case ImageFormat::png: return "png";
    case ImageFormat::jpeg: return "jpeg";
    case ImageFormat::gif: return "gif";
    case ImageFormat::unknown: break;
    }
    return "unknown";
}

void writeAction(JsonWriter& json, const LayoutControl& control)
{
    // A control with no action property gets no "action" key at all.
    const juce::var* action = control.properties.getVarPointer(propertyKey(PropertyId::action));
    if (action == nullptr)
        return;
    json.key("action").beginObject();
    // An action stored as a string is written as "text". Any other value is converted to an
    // integer id.
    if (action->isString())
        json.key("text").value(action->toString().toStdString());
    else
    {
        const int id = (int) *action;
        json.key("id").value((int64_t) id);
        // "name" and "section" appear only when the id is found in the action list for this
        // control's kind.
        if (const ActionEntry* entry = findAction(actionListFor(control.kind), id))
        {
            json.key("name").value(entry->text.toStdString());
            json.key("section").value(entry->section);
        }
        // Groups are written only for group actions, and never for keyboards or meters.
        if (isGroupAction(id) && control.kind != ControlKind::keyboard && !isMeter(control.kind))
        {
            const juce::var* groups = control.properties.getVarPointer(propertyKey(PropertyId::groups));
            json.key("groups");
            // A missing groups property and one that does not parse both give no mask, which is
            // printed as "selected". Otherwise each set bit below kMaxTargetGroups is listed, so
            // mask 0b101 gives [0, 2].
            const auto mask = groups != nullptr ? parseGroupMask(groups->toString()) : std::nullopt;
            if (!mask)
                json.value("selected");
            else
            {
                json.beginArray();
                for (int bit = 0; bit < kMaxTargetGroups; ++bit)
                    if ((*mask >> bit) & 1u)
                        json.value((int64_t) bit);
                json.endArray();
            }
        }
    }
    json.endObject();
}

void writeInfo(JsonWriter& json, const PlayerLayout& layout)
{
    json.beginObject();
    json.key("player").beginObject();
    json.key("width").value((int64_t) layout.width);
    json.key("height").value((int64_t) layout.height);
    json.key("2x").value(layout.doubleRes);
    json.key("website").value(layout.website.toStdString());
    json.endObject();
    json.key("images").beginArray();
    for (const auto& image : layout.images)
    {
        json.beginObject();
        json.key("id").value((int64_t) image.id);
        json.key("2x").value(image.doubleRes);
        // The format is read from the image's own header bytes.
        json.key("format").value(formatName(readImageHeader(image.data.getData(), image.data.getSize()).format));
        json.key("width").value((int64_t) image.size.width);
        json.key("height").value((int64_t) image.size.height);
        json.key("bytes").value((int64_t) image.data.getSize());
        json.endObject();
    }
    json.endArray();
    json.key("controls").beginArray();
    for (const auto& control : layout.controls)
    {
        json.beginObject();
        json.key("kind").value(elementName(control.kind));
        json.key("variant").value(kindName(control.kind));
        json.key("bounds").beginObject();
        json.key("x").value((int64_t) control.bounds.x);
        json.key("y").value((int64_t) control.bounds.y);
        json.key("width").value((int64_t) control.bounds.width);
        json.key("height").value((int64_t) control.bounds.height);
        json.endObject();
        json.key("properties").beginObject();
        // The properties are written as strings, in the order writtenAttributes gives them.
        for (const auto& [name, value] : writtenAttributes(control))
            json.key(name.toStdString()).value(value.toStdString());
        json.endObject();
        writeAction(json, control);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

int layoutInfo(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return usage("info expects one layout or instrument file");
    const std::string path = absolutePath(args[0]);
    juce::MemoryBlock file;
    if (!readFile(path, file))
    {
        std::cerr << "orvel layout info: cannot read " << path << "\n";
        return kExitFailure;
    }
    std::string text;
    // An instrument file's layout is taken from the reader, which may refuse the file with its own
    // exit codes. Any other file is read as layout text up to its first zero byte.
    if (isInstrumentFile(file))
    {
        instrumentfile::StoredInstrument stored;
        if (const int code = readInstrument(path, InstrumentFileReader::Kind::any, stored, "info"))
            return code;
        text = std::move(stored.layoutXml);
    }
    else
        text = layoutTextOf(file);
    PlayerLayout layout;
    const LayoutReadResult result = readLayout(text, layout);
    if (!result.ok)
    {
        std::cerr << "orvel layout info: " << path << ": " << result.title << ": " << result.message << "\n";
        return kExitMalformed;
    }
    JsonWriter json;
    writeInfo(json, layout);
    std::cout << json.text();
    // The flush result is checked so that a failed write to standard output ends with kExitFailure
    // rather than success.
    return std::cout.flush() ? kExitOk : kExitFailure;
}

int run(const std::vector<std::string>& args)
{
    // The first argument chooses the action, and the rest are passed to it.
    if (args.empty())
        return usage("expects export, import or info");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // No action takes options, so any argument longer than one character that starts with '-' is
    // refused. A lone "-" passes through as an ordinary argument.
    for (const auto& a : rest)
        if (a.size() > 1 && a[0] == '-')
            return usage("unknown option " + a);
    if (args[0] == "export")
        return exportLayout(rest);
    if (args[0] == "import")
        return importLayout(rest);
    if (args[0] == "info")
        return layoutInfo(rest);
    return usage("unknown action " + args[0]);
}

// As a const object at namespace scope, this registration is built during static initialisation.
// It carries the name, synopsis, summary, help text and the run entry point.
const CommandRegistration registration({
    "layout",
    "export IN.qv2|IN.qve OUT.xml | import IN.xml PROJECT.qv2 | info FILE",
    "Export, import or show an instrument's player layout",
    "  export    write the instrument's layout text to OUT.xml, ending with one\n"
    "            zero byte, as the editor's layout export does\n"
    "  import    read IN.xml up to its first zero byte and store it as the\n"
    "            project's layout; a layout that does not read is refused\n"
    "            (exit status 2) and the project is left unchanged\n"
    "  info      print how the layout of a layout file or an instrument file\n"
    "            reads, as JSON: player, images, controls and their actions\n",
    run,
});
} // namespace
} // namespace orvel
