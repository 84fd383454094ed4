/*
 * Writes an instrument as SFZ text: a <group> for each group that is written and a <region> for
 * each zone, with group and instrument settings folded into every region's values, and a report
 * entry for each setting that does not carry over. write builds the whole text in memory, calling
 * writeGroup and writeRegion in group and zone order. writeRegion asks samplePathFor for the
 * zone's sample reference, which extracts embedded samples to WAV files or copies sample files,
 * once per source, under names uniqueName keeps apart. The .sfz file is then written through a
 * temporary file, and any failure sets the report's error and stops the write.
 */
#include "model/SfzWriter.h"

#include "engine/MEmbeddedSoundFile.h"
#include "engine/MSoundFile.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "platform/Platform.h"
#include "platform/Utf8Path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using platform::pathFromUtf8;
using platform::utf8FromPath;

constexpr int64_t kExtractChunkFrames = 65536;
constexpr double kMaxSfzVolumeDb = 6.0;

// Six significant digits. Magnitudes below 1e-9 are written as 0, so rounding noise such as 1e-12
// or -0 comes out as plain 0.
std::string num(double v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", std::abs(v) < 1e-9 ? 0.0 : v);
    return text;
}

std::string groupWhere(const SampleGroup& g)
{
    return "group \"" + g.name + "\"";
}

// One line of text per group name: the value of an opcode may not hold a line break.
std::string oneLine(std::string s)
{
    std::replace_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return s;
}

// Low byte first, the byte order RIFF uses for its numbers.
void put16(FILE* f, uint16_t v)
{
    const uint8_t b[2] = { (uint8_t) v, (uint8_t) (v >> 8) };
    std::fwrite(b, 1, 2, f);
}

void put32(FILE* f, uint32_t v)
{
    const uint8_t b[4] = { (uint8_t) v, (uint8_t) (v >> 8), (uint8_t) (v >> 16), (uint8_t) (v >> 24) };
    std::fwrite(b, 1, 4, f);
}

// A WAV file with the source's frames: 16-bit PCM for 16-bit sources, 32-bit float otherwise.
bool writeWav(MSoundFile& src, const std::string& path)
{
    const int32_t channels = src.channels();
    const int64_t frames = src.frameCount();
    const bool int16 = src.sampleFormat() == MEmbeddedSoundFile::kInt16Block;
    const uint16_t bytesPerValue = int16 ? 2 : 4;
    // Computed in 64 bits. The limit keeps 36 + data + pad inside the 32-bit RIFF size field.
    const uint64_t dataBytes = (uint64_t) frames * (uint64_t) channels * bytesPerValue;
    if (channels <= 0 || frames < 0 || dataBytes > 0xFFFFFF00ull)
        return false;
    FILE* f = platform::openFile(path, "wb");
    if (f == nullptr)
        return false;
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts everything after its own field: 36 header bytes from WAVE up to the
    // data size, the data itself, and a pad byte when the data length is odd.
    put32(f, (uint32_t) (36 + dataBytes + (dataBytes & 1)));
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    // Format tag 1 is integer PCM and 3 is IEEE float. The block align is one frame: two 16-bit
    // channels give 4 bytes.
    put16(f, int16 ? 1 : 3);
    put16(f, (uint16_t) channels);
    put32(f, (uint32_t) src.sampleRate());
    put32(f, (uint32_t) (src.sampleRate() * channels * bytesPerValue));
    put16(f, (uint16_t) (channels * bytesPerValue));
    put16(f, (uint16_t) (bytesPerValue * 8));
    std::fwrite("data", 1, 4, f);
    put32(f, (uint32_t) dataBytes);

    // Frames are read from frame 0 in chunks of kExtractChunkFrames. A short read or write clears
    // ok, which ends the loop, and the file is still closed.
    src.reopen();
    src.seek(0);
    bool ok = src.isOpen();
    std::vector<int16_t> values16;
    std::vector<float> valuesFloat;
    for (int64_t done = 0; ok && done < frames;)
    {
        const int64_t n = std::min(kExtractChunkFrames, frames - done);
        const size_t values = (size_t) (n * channels);
        int64_t got;
        if (int16)
        {
            values16.assign(values, 0);
            got = src.read16(values16.data(), n);
            ok = std::fwrite(values16.data(), 2, values, f) == values; // the host is little-endian
        }
        else
        {
            valuesFloat.assign(values, 0.0f);
            got = src.readFloat(valuesFloat.data(), n);
            ok = std::fwrite(valuesFloat.data(), 4, values, f) == values;
        }
        ok = ok && got == n;
        done += n;
    }
    // RIFF chunks hold an even number of bytes.
    if ((dataBytes & 1) != 0)
        std::fputc(0, f);
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

std::string forward(std::string s)
{
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}
} // namespace

SfzWriter::SfzWriter(MInstrument& inst) : instrument(inst) {}

// kick.wav becomes kick 2.wav, then kick 3.wav, and so on until a name is neither handed out
// earlier by this writer nor present on disk. The name is recorded, so later zones in the same
// write get a different one.
std::string SfzWriter::uniqueName(const std::string& folder, const std::string& fileName)
{
    const fs::path name = pathFromUtf8(fileName);
    std::string candidate = fileName;
    for (int n = 2;; ++n)
    {
        const std::string key = folder + "/" + candidate;
        std::error_code ec;
        if (namesTaken.count(key) == 0 && !fs::exists(pathFromUtf8(folder) / pathFromUtf8(candidate), ec))
        {
            namesTaken[key] = 1;
            return candidate;
        }
        candidate = utf8FromPath(name.stem()) + " " + std::to_string(n) + utf8FromPath(name.extension());
    }
}

bool SfzWriter::samplePathFor(SampleZone& zone, std::string& reference)
{
    // The zone's source lock is held for the whole call, which also covers reading the frames
    // during extraction.
    std::lock_guard<std::recursive_mutex> lock(zone.sourceMutex);
    MSoundFile* src = zone.source();
    if (src == nullptr)
    {
        result.error = "a zone has no sample";
        return false;
    }
    const std::string key = src->path();
    // Keyed by the source path, so zones that share one sample share one file and one reference.
    if (auto it = referenceOfSource.find(key); it != referenceOfSource.end())
    {
        reference = it->second;
        return true;
    }

    fs::path target;
    std::error_code ec;
    // An embedded sample has no file of its own, so its frames are written out as a WAV in
    // extractFolder.
    if (dynamic_cast<MEmbeddedSoundFile*>(src) != nullptr)
    {
        fs::create_directories(pathFromUtf8(extractFolder), ec);
        const std::string name = uniqueName(extractFolder, utf8FromPath(pathFromUtf8(forward(src->fileName())).stem()) + ".wav");
        target = pathFromUtf8(extractFolder) / pathFromUtf8(name);
        if (!writeWav(*src, utf8FromPath(target)))
        {
            result.error = "cannot write the sample " + utf8FromPath(target);
            return false;
        }
        ++result.samplesWritten;
    }
    else if (!options.copySamplesDir.empty())
    {
        fs::create_directories(pathFromUtf8(options.copySamplesDir), ec);
        const std::string name = uniqueName(options.copySamplesDir, utf8FromPath(pathFromUtf8(MSoundFile::nativePath(key)).filename()));
        target = pathFromUtf8(options.copySamplesDir) / pathFromUtf8(name);
        fs::copy_file(pathFromUtf8(MSoundFile::nativePath(key)), target, fs::copy_options::overwrite_existing, ec);
        if (ec)
        {
            result.error = "cannot copy " + key + " to " + utf8FromPath(target) + ": " + ec.message();
            return false;
        }
        ++result.samplesWritten;
    }
    else
        target = pathFromUtf8(MSoundFile::nativePath(key));

    target = fs::absolute(target, ec).lexically_normal();
    // lexically_relative gives an empty path when there is no relative route, e.g. to another
    // drive. The absolute path is then written and reported. Either way, backslashes become
    // slashes.
    fs::path relative = target.lexically_relative(pathFromUtf8(sfzFolder));
    reference = forward(utf8FromPath(relative.empty() ? target : relative));
    if (relative.empty())
        result.add("", "sample on another drive referenced by its absolute path: " + reference);
    if (reference.find('=') != std::string::npos)
        result.add("", "the sample path holds '=', which SFZ players read as the next opcode: " + reference);
    referenceOfSource.emplace(key, reference);
    return true;
}

bool SfzWriter::write(const std::string& sfzPath, const Options& opts)
{
    // Kept in a member, because samplePathFor reads the copy folder from it.
    options = opts;
    std::error_code ec;
    const fs::path target = fs::absolute(pathFromUtf8(MSoundFile::nativePath(sfzPath)), ec).lexically_normal();
    sfzFolder = utf8FromPath(target.parent_path());
    // With neither folder given, /out/piano.sfz extracts into /out/piano samples.
    extractFolder = !options.extractDir.empty()    ? options.extractDir
                    : !options.copySamplesDir.empty() ? options.copySamplesDir
                                                      : utf8FromPath(target.parent_path() / (target.stem().u8string() + u8" samples"));

    reportInstrumentSettings();

    // Key switches: the range of switch keys, written on every switched group.
    int switchLow = 128, switchHigh = -1;
    for (int g = 0; g < instrument.groupCount(); ++g)
        if (const SampleGroup* group = instrument.groupAt(g); group->params.selection == 2 && group->params.disabled == 0)
        {
            switchLow = std::min(switchLow, (int) group->params.keySwitch);
            switchHigh = std::max(switchHigh, (int) group->params.keySwitch);
        }

    std::string out = "// " + oneLine(instrument.name) + (instrument.vendor.empty() ? "" : " by " + oneLine(instrument.vendor))
                      + "\n// Written by Orvel Sampler Editor.\n\n";
    for (int g = 0; g < instrument.groupCount(); ++g)
        if (!writeGroup(out, *instrument.groupAt(g), g, switchLow, switchHigh))
            return false;

    // The text goes to name.tmp first and replaces the .sfz only after it is fully written and
    // closed. On any failure the temporary file is removed.
    fs::create_directories(target.parent_path(), ec);
    const std::string temp = utf8FromPath(target) + ".tmp";
    FILE* f = platform::openFile(temp, "wb");
    if (f == nullptr)
    {
        result.error = "cannot create " + temp;
        return false;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !written || !platform::replaceFile(temp, utf8FromPath(target)))
    {
        platform::removeFile(temp);
        result.error = "cannot write " + utf8FromPath(target);
        return false;
    }
    return true;
}

bool SfzWriter::writeGroup(std::string& out, SampleGroup& group, int index, int switchLow, int switchHigh)
{
    const GroupParams& p = group.params;
    const std::string where = groupWhere(group);
    // Disabled and silenced groups are reported, while an empty group writes nothing and is not
    // counted.
    if (p.disabled != 0)
    {
        result.add(where, "disabled group not written");
        return true;
    }
    if (p.gain <= -30.0f)
    {
        result.add(where, "silenced group (gain -30 dB or lower) not written");
        return true;
    }
    if (group.zoneCount() == 0)
        return true;

    // An unnamed group at index 2 is labelled Group 3.
    out += "<group> group_label=" + oneLine(group.name.empty() ? "Group " + std::to_string(index + 1) : group.name) + "\n";
    if (p.releaseTrigger != 0)
    {
        out += "trigger=release\n";
        if (p.rtDecay > 0.0f)
            result.add(where, "RT Decay not carried over (rt_decay counts dB per second)");
    }
    switch (p.selection)
    {
        case 0: break;
        // midiChannel counts from 0, and the format counts channels from 1.
        case 1: out += "lochan=" + std::to_string(p.midiChannel + 1) + " hichan=" + std::to_string(p.midiChannel + 1) + "\n"; break;
        case 2:
            out += "sw_lokey=" + std::to_string(switchLow) + " sw_hikey=" + std::to_string(switchHigh)
                + " sw_last=" + std::to_string(p.keySwitch) + "\n";
            // Only the selected group's switch becomes the player's starting switch.
            if (instrument.isGroupSelected(&group))
                out += "sw_default=" + std::to_string(p.keySwitch) + "\n";
            break;
        case 3:
            out += "locc" + std::to_string(p.ccNumber) + "=" + std::to_string(p.ccRangeLow) + " hicc"
                + std::to_string(p.ccNumber) + "=" + std::to_string(p.ccRangeHigh) + "\n";
            break;
        case 4: result.add(where, "selection by program change not carried over (the group always plays)"); break;
        default: result.add(where, "selection by the user not carried over (the group always plays)"); break;
    }
    if (p.output > 0)
        out += "output=" + std::to_string(p.output) + "\n";
    if (p.overlap == 2)
        result.add(where, "Random Robin written as an even random choice (the rule against playing the same zone "
                          "twice in a row is not carried over)");

    // Counted before its regions are written, so a failing region still leaves the group in the
    // count.
    ++result.groupsCreated;
    for (int z = 0; z < group.zoneCount(); ++z)
        if (!writeRegion(out, group, *group.zoneAt(z)))
            return false;
    out += "\n";
    return true;
}

bool SfzWriter::writeRegion(std::string& out, SampleGroup& group, SampleZone& zone)
{
    const GroupParams& g = group.params;
    const ZoneParams& z = zone.params;
    // The group's ranges narrow the zone's.
    const int keyLow = std::max(z.keyLow, g.keyLow), keyHigh = std::min(z.keyHigh, g.keyHigh);
    const int velLow = std::max(z.velLow, g.velLow), velHigh = std::min(z.velHigh, g.velHigh);
    const std::string where = groupWhere(group) + " zone " + std::to_string(group.indexOf(&zone) + 1);
    if (keyLow > keyHigh || velLow > velHigh)
    {
        result.add(where, "answers no key or velocity inside its group's ranges; not written");
        return true;
    }

    std::string sample;
    if (!samplePathFor(zone, sample))
        return false;

    std::string line = "<region> sample=" + sample + "\n";
    line += "lokey=" + std::to_string(keyLow) + " hikey=" + std::to_string(keyHigh)
        + " pitch_keycenter=" + std::to_string(z.rootNote) + " lovel=" + std::to_string(velLow)
        + " hivel=" + std::to_string(velHigh) + "\n";
    line += "offset=" + std::to_string(z.sampleStart) + " end=" + std::to_string(z.sampleEnd);
    static const char* const loopModes[] = { "no_loop", "one_shot", "loop_continuous" };
    // A loop mode outside 0..2 is written as no_loop.
    line += " loop_mode=" + std::string(z.loopMode >= 0 && z.loopMode <= 2 ? loopModes[z.loopMode] : "no_loop");
    // Our loop end is the frame after the loop; the format's is its last frame.
    line += " loop_start=" + std::to_string(z.loopStart) + " loop_end=" + std::to_string(std::max<int64_t>(z.loopEnd - 1, z.loopStart));
    if (z.crossFade >= 1 && z.crossFade <= 3)
        line += " loop_crossfade=" + num(z.crossFade == 1 ? 0.1 : z.crossFade == 2 ? 0.2 : 0.5);
    line += "\n";

    // Zone, group and instrument gains add up in dB. A sum above +6 dB is reported but still
    // written.
    const double gain = (double) z.gain + g.gain + instrument.params.volume;
    if (gain > kMaxSfzVolumeDb)
        result.add(where, "volume " + num(gain) + " dB is above +6 dB, where SFZ players may limit it");
    const double pan = std::clamp((double) z.pan + g.pan, -1.0, 1.0);
    // The group's tune counts semitones: g.tune 1 with z.tune 25 gives 125 cents.
    const double cents = (double) z.tune + 100.0 * g.tune;
    line += "volume=" + num(gain) + " pan=" + num(pan * 100.0) + " tune=" + num(cents);
    if (z.staticPitch != 0)
        line += " pitch_keytrack=0";
    if (z.staticVel != 0)
        line += " amp_veltrack=0";
    line += "\n";

    // Each unit of group sustain below 1 lowers the level by 30 dB, so 0.5 turns -6 dB into -21
    // dB. The result is capped at 0 dB and then turned into a percentage, where -6.02 dB gives 50.
    double sustainDb = std::min(0.0, (double) z.sustain + 30.0 * (g.sustain - 1.0));
    // Zone times in ms are scaled by the group's factors and written in seconds: 200 ms with a
    // factor of 1.5 gives 0.3.
    line += "ampeg_attack=" + num(z.attack * g.attack / 1000.0) + " ampeg_decay=" + num(z.decay * g.decay / 1000.0)
        + " ampeg_sustain=" + num(100.0 * std::pow(10.0, sustainDb / 20.0))
        + " ampeg_release=" + num(z.release * g.release / 1000.0) + "\n";

    std::string extra;
    // The same number goes into group and off_by, so zones of one cluster cut each other off.
    if (z.chokeCluster >= 1)
        extra += " group=" + std::to_string(z.chokeCluster) + " off_by=" + std::to_string(z.chokeCluster);
    if (g.overlap != 0)
    {
        // The zone's place among the zones that answer its lowest key and velocity.
        const auto cell = group.grid().at(keyLow, velLow);
        const int k = (int) cell.size();
        int i = 0;
        while (i < k && cell[(size_t) i] != &zone)
            ++i;
        if (k > 1 && i < k)
        {
            // With k = 3 the positions are 3, 1 and 2 for zones 0, 1 and 2. For a random choice
            // with k = 4, zone 1 gets lorand=0.25 hirand=0.5.
            if (g.overlap == 1)
                extra += " seq_length=" + std::to_string(k) + " seq_position=" + std::to_string(i == 0 ? k : i);
            else
                extra += " lorand=" + num((double) i / k) + " hirand=" + num((double) (i + 1) / k);
        }
    }
    // The 0..1 cutoff maps linearly to 20..20000 Hz: 0.5 gives 10010 Hz.
    if (instrument.params.filterType == 1 || instrument.params.filterType == 2)
        extra += std::string(" fil_type=") + (instrument.params.filterType == 1 ? "lpf_2p" : "hpf_2p")
            + " cutoff=" + num(20.0 + 19980.0 * instrument.params.filterCutoff);
    // Each piece begins with a space, and substr(1) drops the first one.
    if (!extra.empty())
        line += extra.substr(1) + "\n";
    out += line;
    ++result.zonesCreated;
    return true;
}

// Adds only whole-instrument entries. Their where is empty, so format prints them without a
// prefix.
void SfzWriter::reportInstrumentSettings()
{
    const InstrumentParams& p = instrument.params;
    if (p.pan != 0.0f)
        result.add("", "instrument pan not carried over");
    if (p.voiceMode != 0)
        result.add("", "voice mode (monophony, legato) and glide not carried over");
    if (p.velCurve != 0)
        result.add("", "velocity curve not carried over");
    if (p.midiVelocity != 0)
        result.add("", "fixed MIDI velocity not carried over");
    if (p.lfoDest != 0 && (p.lfoSource != 0 || p.lfoDepth > 0.0f))
        result.add("", "LFO (vibrato, tremolo, auto-pan) not carried over");
    if (p.distortionOn != 0 || p.cabOn != 0 || p.delayOn != 0 || p.chorusOn != 0 || p.reverbOn != 0)
        result.add("", "effects (distortion, cabinet, delay, chorus, reverb) not carried over");
    if (!instrument.backgroundImage.empty() || instrument.layoutXml != MInstrument::defaultLayoutXml())
        result.add("", "player interface (layout and skin) not carried over");
}
