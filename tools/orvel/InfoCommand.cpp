// orvel info FILE: the content of a project or an exported instrument as JSON,
// exactly as stored; no sample is loaded.

#include "Command.h"
#include "JsonWriter.h"
#include "RecordFields.h"

#include "model/InstrumentFileReader.h"

#include <iostream>

namespace orvel
{
namespace
{
// Writes the stored instrument as one JSON object in a fixed key order: header fields, the
// instrument record, background and layout, then each group with its record and zones. Only the
// background image size is written, not its bytes, and the sample block header only on zones that
// carry one.
void writeInstrument(JsonWriter& json, const instrumentfile::StoredInstrument& s)
{
    json.beginObject();
    json.key("format").value(s.exported ? "export" : "project");
    json.key("version").value(s.version);
    json.key("name").value(s.name);
    json.key("vendor").value(s.vendor);
    json.key("params");
    writeRecord(json, &s.params, recordfields::instrument());
    json.key("backgroundFileName").value(s.backgroundFileName);
    // The cast picks the int64_t overload of value for the byte count.
    json.key("backgroundImageBytes").value((int64_t) s.backgroundImage.size());
    json.key("layoutXml").value(s.layoutXml);
    json.key("groups").beginArray();
    for (const auto& g : s.groups)
    {
        json.beginObject();
        json.key("name").value(g.name);
        json.key("params");
        writeRecord(json, &g.params, recordfields::group());
        json.key("zones").beginArray();
        for (const auto& z : g.zones)
        {
            json.beginObject();
            json.key("path").value(z.path);
            json.key("params");
            writeRecord(json, &z.params, recordfields::zone());
            if (z.carriesBlock)
            {
                json.key("block").beginObject();
                json.key("format").value(z.block.format);
                json.key("sampleRate").value(z.block.sampleRate);
                json.key("channels").value(z.block.channels);
                json.key("frames").value(z.block.frames);
                json.endObject();
            }
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

// Takes exactly one argument and refuses one that looks like an option; a lone "-" is passed on as
// a file name.
int run(const std::vector<std::string>& args)
{
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-'))
    {
        std::cerr << "orvel info: expects one instrument file (orvel info FILE)\n";
        return kExitUsage;
    }
    instrumentfile::StoredInstrument stored;
    InstrumentFileReader reader;
    using Result = InstrumentFileReader::Result;
    // Kind::any lets the reader take either a project or an exported instrument.
    const Result result = reader.read(args[0], InstrumentFileReader::Kind::any, stored);
    if (result != Result::ok)
    {
        std::cerr << "orvel info: " << args[0] << ": " << reader.error() << "\n";
        // A file that cannot be opened exits 1; any other read failure means a damaged or foreign
        // file and exits 2.
        return result == Result::cannotOpen ? kExitFailure : kExitMalformed;
    }
    JsonWriter json;
    writeInstrument(json, stored);
    std::cout << json.text();
    // A failure writing to standard output turns into exit code 1 even after the JSON was built.
    return std::cout.flush() ? kExitOk : kExitFailure;
}

const CommandRegistration registration({
    "info",
    "FILE",
    "Print a project (.qv2) or exported instrument (.qve) as JSON, without loading samples",
    "Prints format, version, texts, every parameter by name, the groups and their\n"
    "zones with their stored sample paths and, in exports, the sample block header\n"
    "on the zone that carries it. A damaged file is refused with exit status 2.\n",
    run,
});
} // namespace
} // namespace orvel
