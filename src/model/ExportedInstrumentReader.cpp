/*
 * Opens an exported instrument file, parses it with InstrumentFileReader, and applies the stored
 * content to the instrument. The open FILE is kept in files, because the loaded zones read their
 * audio from it; the destructor closes every file kept.
 */
#include "model/ExportedInstrumentReader.h"

#include "model/InstrumentFileLoader.h"
#include "model/InstrumentFileReader.h"
#include "platform/Platform.h"

ExportedInstrumentReader::~ExportedInstrumentReader()
{
    for (FILE* f : files)
        std::fclose(f);
}

bool ExportedInstrumentReader::load(MInstrument& instrument, const std::string& path)
{
    FILE* opened = platform::openFile(path, "rb");
    if (opened == nullptr)
    {
        message = "cannot open " + path;
        return false;
    }
    instrumentfile::StoredInstrument stored;
    InstrumentFileReader reader;
    // When parsing fails the file is closed right away, since nothing refers to it yet.
    if (reader.read(opened, InstrumentFileReader::Kind::exported, stored) != InstrumentFileReader::Result::ok)
    {
        message = reader.error();
        std::fclose(opened);
        return false;
    }
    // The file is kept before it is applied, so it is still closed by the destructor even when
    // applying is aborted.
    files.push_back(opened);
    const bool done = instrumentfile::applyToInstrument(instrument, stored, path, opened);
    message = done ? std::string() : "loading was aborted";
    return done;
}
