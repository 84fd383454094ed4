/*
 * Builds the seed corpus the fuzz targets start from: one subfolder per target, holding inputs
 * that the readers are meant to accept whole. writeSeeds makes the folders and writes the sample
 * WAVs into a samples subfolder. It then saves project and exported instruments beside those
 * samples, so the instruments store bare sample names, and writes EXS, SFZ, WAV and layout files
 * from specs or literal texts. Each writer returns false on failure, and the results are combined
 * after each call so every writer still runs when an earlier one fails. The samples folder is
 * removed at the end, because the harnesses find samples by name in their workspace, and the
 * sample WAVs stay on as wave seeds.
 */
#include "SeedCorpus.h"

#include "FuzzSupport.h"

#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "model/exs/ExsTestFiles.h"
#include "player/layout/LayoutReader.h"
#include "player/layout/LayoutWriter.h"
#include "support/WavWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace fuzzsupport
{
namespace
{
// Truncates any earlier file of that name; the result is the stream state after the write, so it
// is false if either opening or writing failed.
bool writeFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize) bytes.size());
    return (bool) out;
}

// The root key is the midpoint of the key range, rounded down: 0..59 gives 29 and 60..127 gives
// 93.
void addZone(MInstrument& instrument, SampleGroup& group, const fs::path& sample, int keyLow, int keyHigh,
             int loopMode, int crossFade)
{
    auto zone = instrument.createZone(sample.string(), keyLow, keyHigh, 0, 127, (keyLow + keyHigh) / 2);
    // A zone that createZone refuses is left out without a report, so callers see it only as a
    // lower zone count.
    if (zone == nullptr)
        return;
    zone->params.loopMode = loopMode;
    zone->params.crossFade = crossFade;
    zone->params.release = 40.0f;
    // The choke cluster takes the crossfade number, so zones built with crossFade 0 all land in
    // cluster 0.
    zone->params.chokeCluster = crossFade;
    zone->validateRegion();
    group.addZone(std::move(zone));
}

// Plain: memory mode, 16-bit, one group. Rich: streaming 32-bit data, every
// effect, filter and LFO, a release-trigger group and a round-robin group.
void buildInstrument(MInstrument& instrument, const fs::path& folder, bool rich)
{
    // The first group, which groupAt(0) reads below, is expected to be left by newInstrument. Each
    // voice setting is written to both the parameter and its active copy before rebuildVoices
    // runs.
    instrument.newInstrument();
    InstrumentParams& p = instrument.params;
    p.dfd = p.activeDfd = rich ? 1 : 0;
    p.precision = p.activePrecision = rich ? 0 : 1;
    p.maxVoice = p.activeMaxVoice = rich ? 12 : 6;
    p.bufferSize = p.activeBufferSize = rich ? 2048 : 44100;
    instrument.rebuildVoices();
    SampleGroup* first = instrument.groupAt(0);
    // These two zones split the keyboard at 59/60, so every key sounds; the plain instrument stops
    // here, before applyParameters.
    addZone(instrument, *first, folder / kSampleNames[0], 0, 59, 2, rich ? 1 : 0);
    addZone(instrument, *first, folder / kSampleNames[1], 60, 127, 0, 0);
    if (!rich)
        return;
    p.distortionOn = p.cabOn = p.delayOn = p.chorusOn = p.reverbOn = 1;
    p.filterType = 2;
    p.filterCutoff = 0.4f;
    p.lfoDepth = 0.5f;
    p.lfoDest = 2;
    p.voiceMode = 2;
    p.glideTime = 30.0f;
    // The rich instrument adds a third zone over the whole keyboard to the first group, with
    // overlap switched on.
    first->params.overlap = 1;
    addZone(instrument, *first, folder / kSampleNames[2], 0, 127, 1, 0);
    SampleGroup* release = instrument.createGroup("release");
    release->params.releaseTrigger = 1;
    release->params.rtDecay = 300.0f;
    release->params.output = 1;
    addZone(instrument, *release, folder / kSampleNames[2], 30, 90, 0, 0);
    instrument.selectGroup(release);
    SampleGroup* switched = instrument.createGroup("key switch");
    switched->params.selection = 2;
    switched->params.keySwitch = 20;
    addZone(instrument, *switched, folder / kSampleNames[0], 40, 80, 2, 3);
    instrument.applyParameters();
}

// One instrument is rebuilt for both variants. If a project save fails, && skips that variant's
// exported save, and only the last fileError is printed.
bool writeInstrumentSeeds(const fs::path& out, const fs::path& samples)
{
    MInstrument instrument;
    bool ok = true;
    for (bool rich : { false, true })
    {
        buildInstrument(instrument, samples, rich);
        const std::string stem = rich ? "rich" : "plain";
        // Saved beside the samples so that the stored paths are bare names.
        const fs::path project = samples / (stem + ".qv2");
        const fs::path exported = samples / (stem + ".qve");
        ok = instrument.save(project.string(), false) && instrument.save(exported.string(), true) && ok;
        // The saved files are copied into the seed folders; the originals in the samples folder
        // are removed later, in writeSeeds.
        fs::copy_file(project, out / kProjectSeeds / project.filename(), fs::copy_options::overwrite_existing);
        fs::copy_file(exported, out / kExportedSeeds / exported.filename(), fs::copy_options::overwrite_existing);
    }
    if (!ok)
        std::cerr << "saving a seed instrument failed: " << instrument.fileError << "\n";
    return ok;
}

// Each byte order gets three zones: keys 0..39, 40..79 and 80..119, rooted at 20, 60 and 100, each
// on its own sample. Groups alternate 0, 1, 0, so only the middle zone is in the switched release
// group, and only zone 0 loops, from 300 to 1200.
bool writeExsSeeds(const fs::path& out)
{
    using namespace exstest;
    bool ok = true;
    for (bool big : { false, true })
    {
        ExsSpec shape;
        shape.bigEndian = big;
        shape.name = big ? "Big" : "Little";
        for (int i = 0; i < 3; ++i)
        {
            ZoneSpec z;
            z.name = "zone " + std::to_string(i);
            z.keyLow = (uint8_t) (i * 40);
            z.keyHigh = (uint8_t) (i * 40 + 39);
            z.rootKey = (uint8_t) (i * 40 + 20);
            z.loopOn = (uint16_t) (i == 0);
            z.loopStart = 300;
            z.loopEnd = 1200;
            z.options = i == 2 ? 0x03 : 0x00;
            z.group = (uint32_t) i % 2;
            z.sample = (uint32_t) i;
            shape.zones.push_back(z);
            SampleSpec s;
            s.name = kSampleNames[i];
            s.fileName = kSampleNames[i];
            shape.samples.push_back(s);
        }
        GroupSpec plain;
        GroupSpec switched;
        switched.selectType = 1;
        switched.selectValue = 24;
        switched.releaseTrigger = 1;
        shape.groups = { plain, switched };
        ok = writeFile(out / kExsSeeds / (shape.name + ".exs"), buildExs(shape)) && ok;
    }
    // Classic colon-separated folders: the file names are left out of the samples.
    ExsSpec classic;
    classic.name = "Classic";
    ZoneSpec z;
    classic.zones.push_back(z);
    SampleSpec s;
    s.name = kSampleNames[0];
    s.folder = "Disk:Samples:";
    s.dataSize = 420 - 84;
    classic.samples.push_back(s);
    GroupSpec controller;
    controller.selectType = 3;
    controller.selectValue = 1;
    controller.ccHigh = 64;
    classic.groups.push_back(controller);
    return writeFile(out / kExsSeeds / "classic.exs", buildExs(classic)) && ok;
}

// The layers seed uses a control header, a define ($LO), a global section, both comment forms and
// note-name keys. The rules seed covers sequence positions, a release trigger, key switches,
// controller and channel ranges, off_by, a random range and a filter.
bool writeSfzSeeds(const fs::path& out)
{
    const std::string a = kSampleNames[0], b = kSampleNames[1], c = kSampleNames[2];
    const std::pair<const char*, std::string> seeds[] = {
        { "layers.sfz", "// velocity layers\n<control> octave_offset=0\n#define $LO 1\n"
                        "<global> ampeg_release=0.2\n<group> group_label=Soft lovel=$LO hivel=63\n"
                        "<region> sample=" + a + " lokey=c3 hikey=b4 pitch_keycenter=c4 loop_mode=loop_continuous\n"
                        "<group> group_label=Loud lovel=64 hivel=127 /* block */ volume=-3\n"
                        "<region> sample=" + b + " lokey=48 hikey=71 tune=-150 offset=10 end=200\n" },
        { "rules.sfz", "<group> seq_length=2\n<region> sample=" + a + " key=60 seq_position=1\n"
                       "<region> sample=" + b + " key=60 seq_position=2\n"
                       "<group> trigger=release\n<region> sample=" + c + " key=61 ampeg_sustain=0\n"
                       "<group> sw_lokey=24 sw_hikey=25 sw_last=24 sw_default=24\n<region> sample=" + a + " key=62\n"
                       "<group> locc64=64 hicc64=127 lochan=2 hichan=2\n<region> sample=" + b + " key=63 group=1 off_by=1\n"
                       "<region> sample=" + c + " key=64 lorand=0 hirand=0.5 cutoff=800 fil_type=lpf_2p\n" },
    };
    bool ok = true;
    for (const auto& [name, text] : seeds)
        ok = writeFile(out / kSfzSeeds / name, std::vector<uint8_t>(text.begin(), text.end())) && ok;
    return ok;
}

// The element is named by the id: id 4 with doubleRes gives <4 2x="1">…</4>. Width and height
// enter the bytes most significant byte first, and the element's content is those bytes in base64.
std::string pngImageElement(int id, uint32_t width, uint32_t height, bool doubleRes)
{
    const uint8_t bytes[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              (uint8_t) (width >> 24), (uint8_t) (width >> 16), (uint8_t) (width >> 8),
                              (uint8_t) width, (uint8_t) (height >> 24), (uint8_t) (height >> 16),
                              (uint8_t) (height >> 8), (uint8_t) height, 8, 6, 0, 0, 0 };
    const std::string name = std::to_string(id);
    return "<" + name + " 2x=\"" + (doubleRes ? "1" : "0") + "\">"
           + juce::MemoryBlock(bytes, sizeof(bytes)).toBase64Encoding().toStdString() + "</" + name + ">";
}

// The default layout, one with every control kind and images (before and
// after the controls), and the writer's form of it.
bool writeLayoutSeeds(const fs::path& out)
{
    // The rich text puts images before the controls and has an XML header. The late one puts them
    // after the controls under a lowercase tag. ok also requires that rich reads, since its
    // reading gives the written form.
    const fs::path dir = out / kLayoutSeeds;
    const std::string images = "<Images>" + pngImageElement(-12, 100, 6000, false) + pngImageElement(4, 62, 68, true)
                               + pngImageElement(9, 34, 17, false) + "</Images>";
    const std::string controls =
            "<knob x=\"5\" y=\"6\" 1=\"-12\" 11=\"60\" 2=\"101\" 9=\"6\"/><knob 2=\"3\" 16782198=\"66dfc4c4\"/>"
            "<fader x=\"1\" y=\"2\" width=\"150\" height=\"34\" 1=\"4\" 3=\"1\" 2=\"abc\"/>"
            "<VU 11=\"30\" 4=\"-40,0\" 2=\"33\"/><meter 3=\"1\" 4=\"-60,0\"/><combo 2=\"200\" 16780132=\"ff102030\"/>"
            "<label 5=\"36\" 6=\"Serif\" 7=\"13.5\" 8=\"caf\xc3\xa9 &amp; &#9;\"/><keyboard 2=\"20\" 4=\"36,95\" 3=\"1\"/>"
            "<button 1=\"9\" 10=\"61\" 8=\"Go\" 9=\"\" 2=\"100\"/><button 10=\"x\" 2=\"10\"/>";
    const std::string rich = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Player width=\"640\" height=\"480\" "
                             "2x=\"1\" website=\"https://example.org/?a=1&amp;b=2\">"
                             + images + controls + "</Player>";
    const std::string late = "<player>" + controls + images + "</player>";
    layout::PlayerLayout read;
    bool ok = layout::readLayout(rich, read).ok;
    const std::string written = layout::writeLayout(read);
    const std::pair<const char*, std::string> seeds[] = {
        { "default.xml", MInstrument::defaultLayoutXml() }, { "rich.xml", rich },
        { "images-last.xml", late }, { "written.xml", written } };
    for (const auto& [name, text] : seeds)
        ok = writeFile(dir / name, std::vector<uint8_t>(text.begin(), text.end())) && ok;
    return ok;
}

bool writeWaveSeeds(const fs::path& out)
{
    using testsupport::WavWriter;
    const fs::path dir = out / kWaveSeeds;
    // wide holds the same ramp values for the 24- and 32-bit writers. bytes8 has 301 bytes, an odd
    // size, so the data chunk needs a pad byte.
    const auto ramp = testsupport::rampFrames(300, 2);
    std::vector<int32_t> wide(ramp.begin(), ramp.end());
    std::vector<uint8_t> bytes8(301, 0x80);
    bool ok = true;
    const auto put = [&](const char* name, const WavWriter& w) { ok = writeFile(dir / name, w.bytes()) && ok; };
    put("pcm8-odd.wav", WavWriter().format(1, 1, 8000, 8).data(bytes8).chunk("LIST", { 1, 2, 3 }));
    put("pcm16-loop.wav",
        WavWriter().format(1, 2, 44100, 16).sampler(64, { { 10, 250 } }).data(WavWriter::pcm16(ramp)));
    put("pcm24.wav", WavWriter().format(1, 2, 96000, 24).data(WavWriter::pcm24(wide)));
    // Here the sampler chunk follows the data chunk, so a reader must keep scanning chunks after
    // it finds the data.
    put("pcm32-after.wav",
        WavWriter().format(1, 2, 48000, 32).data(WavWriter::pcm32(wide)).afterData().sampler(30, { { 0, 299 } }));
    // With pad bytes omitted, the one-byte "odd " chunk is not padded, so the data chunk begins
    // one byte past an even offset.
    put("no-pad.wav", WavWriter().format(1, 1, 22050, 8).omitPadBytes().chunk("odd ", { 9 }).data(bytes8));
    // The RIFF size counts the pad byte that the writer left out.
    put("riff-one-over.wav",
        WavWriter().format(1, 1, 8000, 8).data(bytes8).omitPadBytes().riffSize(4 + 24 + 8 + 301 + 1));
    return ok;
}
} // namespace

bool writeSeeds(const std::string& folder)
{
    const fs::path out = folder;
    const fs::path samples = out / "samples";
    // The samples folder is created along with the seed folders, since writeSampleFiles and the
    // instrument saves write into it.
    for (const char* sub : { kProjectSeeds, kExportedSeeds, kExsSeeds, kSfzSeeds, kWaveSeeds, kLayoutSeeds, "samples" })
        fs::create_directories(out / sub);
    writeSampleFiles(samples.string());
    bool ok = writeInstrumentSeeds(out, samples);
    ok = writeExsSeeds(out) && ok;
    ok = writeSfzSeeds(out) && ok;
    ok = writeWaveSeeds(out) && ok;
    ok = writeLayoutSeeds(out) && ok;
    // The sample files are fine WAV seeds too.
    for (const char* name : kSampleNames)
        fs::copy_file(samples / name, out / kWaveSeeds / name, fs::copy_options::overwrite_existing);
    // This also deletes the .qv2 and .qve files saved beside the samples; only their copies in the
    // seed folders remain.
    fs::remove_all(samples);
    return ok;
}
} // namespace fuzzsupport
