/*
 * Saves an MInstrument, as a project or an export, in the layout InstrumentFileReader reads. save
 * writes through a Writer into a temporary file beside the target, and replaces the target only
 * when every write, the flush and the close succeeded. Saver walks the instrument header, the
 * groups and the zones in the reader's order. It stores each sample path relative to the
 * instrument file, reports progress to the delegate, and when exporting writes one sample block
 * per distinct stored path. Because Writer's failures stick, the write calls can run unchecked and
 * be tested once at the end.
 */
#include "model/InstrumentFileFormat.h"
#include "model/InstrumentFileLoader.h"
#include "model/MInstrument.h"

#include "engine/MSoundFile.h"
#include "platform/Platform.h"

#include <bit>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_set>

// Records go out as their raw bytes through fwrite, so their byte order in the file is that of the
// machine.
static_assert(std::endian::native == std::endian::little);

using namespace instrumentfile;

namespace
{
// Sticky-failure writer: the first failed write is kept with what was being written.
class Writer
{
public:
    explicit Writer(FILE* f) : file(f) {}

    bool ok() const { return problem.empty(); }
    const std::string& error() const { return problem; }
    FILE* stream() const { return file; }

    bool fail(const std::string& message)
    {
        if (problem.empty())
            problem = message;
        return false;
    }

    bool bytes(const void* data, size_t count, const char* what)
    {
        // After the first failure every later call writes nothing and returns false, so the first
        // message is kept.
        if (!ok())
            return false;
        if (count > 0 && std::fwrite(data, 1, count, file) != count)
            return fail(std::string("write failed: ") + what);
        return true;
    }

    bool i32(int32_t v, const char* what)
    {
        // The byte order is spelled out, whatever the machine's: 0x01020304 is written as 04 03 02
        // 01.
        const uint8_t b[4] = { (uint8_t) v, (uint8_t) (v >> 8), (uint8_t) (v >> 16), (uint8_t) (v >> 24) };
        return bytes(b, 4, what);
    }

    // A text that the reader's limit accepts: longer texts or texts holding a
    // NUL would make the file unreadable, so they are refused.
    bool text(const std::string& s, size_t limit, const char* what)
    {
        if (s.size() >= limit)
            return fail(std::string(what) + " is longer than " + std::to_string(limit - 1) + " bytes");
        if (std::memchr(s.data(), 0, s.size()) != nullptr)
            return fail(std::string(what) + " contains a NUL byte");
        // The terminating NUL is written too, so a text takes at most limit bytes in the file.
        return bytes(s.c_str(), s.size() + 1, what);
    }

private:
    FILE* file;
    std::string problem;
};

class Saver
{
public:
    // blockFormat is derived once from params.precision, so every block of an export uses the same
    // sample format.
    Saver(MInstrument& i, const std::string& path, bool exporting)
        : instrument(i), instrumentPath(path), exported(exporting), delegate(i.getDelegate()),
          blockFormat(blockFormatFor(i.params.precision))
    {
    }

    bool write(Writer& w)
    {
        const auto& image = instrument.backgroundImage;
        // This is checked before anything is written, because the size is stored as an int32.
        if (image.size() > (size_t) INT32_MAX)
            return w.fail("the background image is too large");
        const uint8_t flag = exported ? 1 : 0;
        w.bytes(kMagic, 4, "magic");
        w.i32(kWriterVersion, "version");
        w.bytes(&flag, 1, "export flag");
        w.text(instrument.name, kTextLimit, "name");
        w.text(instrument.vendor, kTextLimit, "vendor");
        w.bytes(&instrument.params, sizeof instrument.params, "instrument parameters");
        w.text(instrument.backgroundFileName, kTextLimit, "background file name");
        w.i32((int32_t) image.size(), "background image size");
        w.bytes(image.data(), image.size(), "background image");
        w.text(instrument.layoutXml, kLayoutLimit, "layout");
        w.i32(0, "reserved list");

        const int groupCount = instrument.groupCount();
        w.i32(groupCount, "group count");
        // The loop stops at the first failure; the partial file is then removed by save.
        for (int j = 0; j < groupCount && w.ok(); ++j)
            writeGroup(w, *instrument.groupAt(j), j, groupCount);
        return w.ok();
    }

private:
    void writeGroup(Writer& w, SampleGroup& group, int j, int groupCount)
    {
        const int zoneCount = group.zoneCount();
        w.text(group.name, kTextLimit, "group name");
        w.bytes(&group.params, sizeof group.params, "group parameters");
        w.i32(zoneCount, "zone count");
        for (int k = 0; k < zoneCount && w.ok(); ++k)
        {
            SampleZone& zone = *group.zoneAt(k);
            const std::string& samplePath = zone.samplePath();
            if (delegate != nullptr)
                delegate->savingSample((float) k / (float) zoneCount / (float) groupCount
                                           + (float) j / (float) groupCount,
                                       group.name.c_str(), samplePath.c_str());
            const std::string stored = MInstrument::relativePath(samplePath, instrumentPath);
            w.text(stored, kTextLimit, "sample path");
            // Readers find a zone's block by its path text, so that is what is
            // remembered here.
            if (exported && w.ok() && blocksWritten.insert(stored).second)
                writeBlock(w, zone);
            w.bytes(&zone.params, sizeof zone.params, "zone parameters");
        }
    }

    void writeBlock(Writer& w, SampleZone& zone)
    {
        // The zone's source is read and written only while its sourceMutex is held.
        std::lock_guard<std::recursive_mutex> lock(zone.sourceMutex);
        if (MSoundFile* source = zone.source())
        {
            if (!source->writeTo(w.stream(), blockFormat))
                w.fail("write failed: sample data of " + zone.samplePath());
            return;
        }
        // No source: an empty block, so that the file stays readable.
        w.i32(blockFormat, "sample block");
        // This gives zero rate, channel and frame counts. readBlock accepts zero channels only
        // with zero frames, and then reads nothing past the header.
        w.bytes(std::string(kBlockHeaderBytes - 4, '\0').data(), kBlockHeaderBytes - 4, "sample block");
    }

    MInstrument& instrument;
    // This refers to save's path argument, which outlives the Saver.
    const std::string& instrumentPath;
    const bool exported;
    QVEDelegate* delegate;
    const int32_t blockFormat;
    // The stored path texts whose block is already in the file.
    std::unordered_set<std::string> blocksWritten;
};
} // namespace

bool MInstrument::save(const std::string& path, bool exportInstrument)
{
    ScopedBusy busyWhileSaving(busy);
    fileError.clear();

    // Everything goes to a file beside the target, which is replaced only once
    // all was written: a failed save never destroys the previous file.
    const std::string temporary = path + ".saving";
    FILE* file = platform::openFile(temporary, "wb");
    if (file == nullptr)
    {
        fileError = "cannot create " + temporary;
        return false;
    }
    Writer writer(file);
    Saver(*this, path, exportInstrument).write(writer);
    // fflush and ferror catch buffered writes that failed after fwrite had returned.
    if (writer.ok() && (std::fflush(file) != 0 || std::ferror(file) != 0))
        writer.fail("write failed");
    // fclose runs even after a failure, so the temporary file is closed before it is removed.
    if (std::fclose(file) != 0)
        writer.fail("write failed while closing the file");
    if (!writer.ok())
    {
        fileError = writer.error();
        platform::removeFile(temporary);
        return false;
    }
    if (!platform::replaceFile(temporary, path))
    {
        fileError = "cannot replace " + path;
        platform::removeFile(temporary);
        return false;
    }
    return true;
}
