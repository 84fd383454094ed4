#pragma once

// Command ids of the menus, toolbar and keys. The numbers are stable: the
// toolbar and key mappings refer to them.
namespace commands
{
enum : int
{
    save = 4097,
    saveAs = 4098,
    exportInstrument = 4099,
    generatePlugin = 4100,
    addGroup = 4101,
    addSamples = 4102,
    toggleTableMapView = 4105,
    playerGuiEditor = 4107,
    importExs = 4108,
    preferences = 4109,
    exitApp = 4110,
    about = 4111,
    documentation = 4112,
    checkForUpdates = 4113,
    newDocument = 4114,
    open = 4115,
    firstRecentFile = 4116,
    lastRecentFile = 4118,
    undo = 4119,
    redo = 4120,
    importSfz = 4130,
    exportSfz = 4131,

    firstId = 4097,
    lastId = 4120
};

inline constexpr int kMaxRecentFiles = lastRecentFile - firstRecentFile + 1;

inline constexpr bool isRecentFile(int id)
{
    return id >= firstRecentFile && id <= lastRecentFile;
}

// The file and edit commands: refused while a file job runs, since they would
// read or change the instrument the job works on.
inline constexpr bool isRefusedDuringJob(int id)
{
    switch (id)
    {
    case newDocument:
    case open:
    case importExs:
    case importSfz:
    case exportSfz:
    case save:
    case saveAs:
    case exportInstrument:
    case addGroup:
    case addSamples:
    case toggleTableMapView:
    case playerGuiEditor:
    case undo:
    case redo:
        return true;
    default:
        return isRecentFile(id);
    }
}
} // namespace commands
