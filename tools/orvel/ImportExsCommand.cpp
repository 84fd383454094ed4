// orvel import-exs IN.exs OUT.qv2: append the groups and zones of an EXS24
// instrument to a new instrument or to an existing project, and save it.

#include "Arguments.h"
#include "Command.h"
#include "ProgressBar.h"
#include "ProjectSession.h"

#include "model/ExsImporter.h"
#include "model/MInstrument.h"
#include "platform/Utf8Path.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>

namespace orvel
{
namespace
{
namespace fs = std::filesystem;

// Answers the importer's questions: the samples folder is --samples, and a
// missing file is looked for by name anywhere under it. What stays missing is
// remembered for the report.
class ImportDelegate : public QVEDelegate
{
public:
    // Indexes every regular file under the samples folder by file name; an error while walking
    // ends the walk and keeps what was found so far, and an empty folder name skips the scan.
    ImportDelegate(ProgressBar& b, std::string folder) : bar(b), samplesFolder(std::move(folder))
    {
        if (samplesFolder.empty())
            return;
        std::vector<fs::path> files;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(platform::pathFromUtf8(samplesFolder), fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec))
                files.push_back(it->path());
        // Shallower files first, then by path, so that the answer does not
        // depend on the order the file system lists them in.
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
            // Depth is the number of path components, so a file directly in the folder sorts
            // before one in a subfolder.
            const auto depth = [](const fs::path& p) { return std::distance(p.begin(), p.end()); };
            return depth(a) != depth(b) ? depth(a) < depth(b) : a < b;
        });
        // emplace keeps the first path for a name, so after the sort a shallower file wins over a
        // deeper one with the same name, and among equal depths the smaller path wins.
        for (const fs::path& f : files)
            byName.emplace(platform::utf8FromPath(f.filename()), platform::utf8FromPath(f));
    }

    // Shows the sample being loaded on the progress bar and always returns true.
    bool loadingSample(float progress, const char*, const char* samplePath) override
    {
        bar.update(progress, std::string("loading ") + samplePath);
        return true;
    }
    void savingSample(float, const char*, const char*) override {}
    void groupSelectionChanged() override {}
    void parametersChanged() override {}

    // An empty path asks for the samples folder itself, which is answered with --samples, possibly
    // empty. Otherwise only the file name after the last slash or backslash is looked up:
    // "Horns:C3.wav" is looked up as "Horns:C3.wav" since it has no slash, while "/old/C3.wav" is
    // looked up as "C3.wav".
    void locateSample(const char* path, char* replacement) override
    {
        std::string answer;
        if (path[0] == '\0')
            answer = samplesFolder;
        else
        {
            const std::string missing(path);
            auto it = byName.find(missing.substr(missing.find_last_of("/\\") + 1));
            if (it != byName.end())
                answer = it->second;
            else
                stillMissing.push_back(missing);
        }
        // The answer is copied with its terminating zero only when it fits in kLocateBufferSize
        // bytes; a longer answer leaves the buffer as it was.
        if (answer.size() < kLocateBufferSize)
            std::memcpy(replacement, answer.c_str(), answer.size() + 1);
    }

    // Filled while the import runs and read by run afterwards; a sample asked for twice is listed
    // twice.
    std::vector<std::string> stillMissing;

private:
    ProgressBar& bar;
    std::string samplesFolder;
    std::map<std::string, std::string> byName;
};

// Optionally loads a project to append to, imports the EXS24 file with the delegate answering
// sample lookups, prints warnings and missing samples to standard error, saves the project and
// reports the skipped zones.
int run(const std::vector<std::string>& argv)
{
    const Arguments args(argv, {}, { "--samples", "--into" });
    auto usage = [](const std::string& problem) {
        std::cerr << "orvel import-exs: " << problem << "\n";
        return kExitUsage;
    };
    if (!args.ok())
        return usage(args.error());
    if (args.positionals().size() != 2)
        return usage("expects an EXS24 file and an output project (orvel import-exs IN.exs OUT.qv2)");
    const std::string in = absolutePath(args.positionals()[0]);
    const std::string out = absolutePath(args.positionals()[1]);
    // The import is always saved as a project, so a ".qve" output name is refused before anything
    // is read.
    if (endsWithIgnoringCase(out, ".qve"))
        return usage("the import is saved as a project (.qv2), not an exported instrument");

    std::string samplesFolder;
    if (const std::string* dir = args.value("--samples"))
    {
        samplesFolder = absolutePath(*dir);
        std::error_code ec;
        // --samples must name an existing folder; this is checked before any file is loaded.
        if (!fs::is_directory(platform::pathFromUtf8(samplesFolder), ec))
            return usage("--samples needs a folder, got \"" + *dir + "\"");
    }

    MInstrument instrument;
    if (const std::string* into = args.value("--into"))
        if (const int code = loadProject(instrument, absolutePath(*into), false, "import-exs"); code != kExitOk)
            return code;

    ProgressBar bar;
    // The delegate scans the samples folder here, once, before the import starts asking for files.
    ImportDelegate delegate(bar, samplesFolder);
    instrument.setDelegate(&delegate);
    ExsImporter importer(instrument);
    instrument.busy = true;
    const bool imported = importer.import(in);
    instrument.busy = false;
    instrument.setDelegate(nullptr);
    bar.clear();

    const ExsImportReport& report = importer.report();
    if (!imported)
    {
        std::cerr << "orvel import-exs: Unable to load this EXS24 sampler file: " << report.error << "\n";
        // A file that is not EXS24 at all exits 2; every other import failure exits 1.
        return report.failure == ExsImportReport::Failure::notExs ? kExitMalformed : kExitFailure;
    }
    for (const std::string& warning : report.warnings)
        std::cerr << "orvel import-exs: warning: " << in << ": " << warning << "\n";
    for (const std::string& missing : delegate.stillMissing)
        std::cerr << "orvel import-exs: missing sample: " << missing << "\n";

    // The project is saved even when zones were skipped, so the import's result is kept and the
    // exit code alone tells that it is incomplete.
    if (const int code = saveInstrument(instrument, out, false, "import-exs"); code != kExitOk)
        return code;

    std::cout << "Imported " << in << " into " << out << ": " << report.groupsCreated << " group(s) and "
              << report.zonesCreated << " zone(s) created, " << report.skippedZones.size()
              << " zone(s) skipped\n";
    for (const auto& skipped : report.skippedZones)
        std::cout << "  skipped zone " << skipped.index + 1 << " \"" << skipped.name << "\": " << skipped.reason
                  << "\n";
    return report.skippedZones.empty() ? kExitOk : kExitFailure;
}

const CommandRegistration registration({
    "import-exs",
    "IN.exs OUT.qv2 [--samples DIR] [--into EXISTING.qv2]",
    "Import an EXS24 instrument into a new project, or append it to an existing one",
    "Each EXS24 group becomes a new group and each zone a zone that loads its\n"
    "sample from disk. Samples that are not where the file says are reported one\n"
    "per line and their zones left out (the project is saved; the exit code is 1).\n"
    "  --samples DIR         the folder of the samples: answers the question of\n"
    "                        files with classic colon paths, and is searched (with\n"
    "                        its subfolders) for every sample not found\n"
    "  --into EXISTING.qv2   append to this project instead of a new instrument\n",
    run,
});
} // namespace
} // namespace orvel
