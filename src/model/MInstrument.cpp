#include "model/MInstrument.h"

#include "engine/EffectChain.h"
#include "engine/MVoice.h"
#include "engine/PanLaw.h"
#include "engine/PitchTables.h"
#include "engine/StreamingThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const char* const MInstrument::kDefaultName = "Untitled";
const char* const MInstrument::kDefaultVendor = "Brackenly";
const char* const MInstrument::kDefaultGroupName = "Default Group";

MInstrument::MInstrument()
{
    effects = std::make_unique<EffectChain>(); // before the first applyParameters
    buildPitchTables();
    std::memset(&params, 0, sizeof(params));
    std::memset(noteVelocity, 127, sizeof(noteVelocity));
    params.precision = params.activePrecision = 1;
    params.dfd = params.activeDfd = 1;
    params.bufferSize = params.activeBufferSize = 44100;
    params.maxVoice = params.activeMaxVoice = 32;
    setDefaults();
    rebuildVoices();
    newInstrument();
    // Last: the streaming thread may call serviceStreams from now on.
    StreamingThread::registerClient(this);
}

MInstrument::~MInstrument()
{
    // First, before the structure lock that serviceStreams also takes: returns
    // once the streaming thread has left this instrument.
    StreamingThread::unregisterClient(this);
    busy = true;
    std::vector<std::unique_ptr<SampleGroup>> removedGroups;
    std::vector<std::unique_ptr<MVoice>> removedVoices;
    changeStructure([&]() noexcept {
        stopAllVoices();
        removedGroups.swap(groups);
        selectedGroups.clear();
        currentGroup = nullptr;
        removedVoices.swap(voices);
    });
}

void MInstrument::newInstrument()
{
    clear();
    selectGroup(createGroup(kDefaultGroupName));
    currentGroup = groups.front().get();
    setDefaults();
    applyParameters();
}

void MInstrument::setDefaults()
{
    name = kDefaultName;
    vendor = kDefaultVendor;
    backgroundImage.clear();
    layoutXml = defaultLayoutXml();

    params.resample = 2;
    params.velCurve = 0;
    params.volume = 0.0f;
    params.pan = 0.0f;
    params.lfoType = 0;
    params.lfoDest = 1;
    params.lfoSource = 1;
    params.lfoRate = 3.0f;
    params.lfoDepth = 0.0f;
    params.reverbSend = 0.0f;
    params.ampRangeLow = -48;
    params.ampRangeHigh = 0;
    params.outputLimiting = 1;
    params.drive = 1.0f;
    params.distortionGain = 0.7f;
    params.distortionMix = 0.5f;
    params.delayTime = 0.25f;
    params.delayFeedback = 0.01f;
    params.delayMix = 0.5f;
    params.chorusFrequency = 0.5f;
    params.chorusModDepth = 0.5f;
    params.chorusMix = 0.5f;
    params.reverbSize = 0.6f;
    params.reverbDamping = 1.0f;
    params.reverbWidth = 0.7f;
    params.reverbMix = 0.5f;
}

void MInstrument::clear()
{
    // The groups and their sample data are freed once the change is made.
    std::vector<std::unique_ptr<SampleGroup>> removed;
    changeStructure([&]() noexcept {
        stopAllVoices();
        removed.swap(groups);
        selectedGroups.clear();
        currentGroup = nullptr;
    });
    removed.clear();
    backgroundFileName.clear();
    backgroundImage.clear();
}

SampleGroup* MInstrument::createGroup(const std::string& groupName)
{
    auto group = std::make_unique<SampleGroup>(this, groupName);
    SampleGroup* added = group.get();
    // The lists are grown off to the side; the change only exchanges them.
    std::vector<std::unique_ptr<SampleGroup>> grown;
    grown.reserve(groups.size() + 1);
    // The audio thread selects groups while it plays: keep room for all of them.
    std::vector<SampleGroup*> selection;
    selection.reserve(groups.size() + 1);
    changeStructure([&]() noexcept {
        for (auto& g : groups)
            grown.push_back(std::move(g));
        grown.push_back(std::move(group));
        groups.swap(grown);
        selection.assign(selectedGroups.begin(), selectedGroups.end());
        selectedGroups.swap(selection);
        currentGroup = added;
    });
    return added;
}

void MInstrument::deleteGroup(SampleGroup* group)
{
    releaseGroup(group);
}

std::unique_ptr<SampleGroup> MInstrument::releaseGroup(SampleGroup* group)
{
    const int index = indexOfGroup(group);
    if (index < 0 || groups.size() <= 1)
        return nullptr;

    std::unique_ptr<SampleGroup> owned;
    bool deselected = false;
    changeStructure([&]() noexcept {
        deselected = setSelected(group, false);
        stopVoicesOf(group, nullptr);
        owned = std::move(groups[(size_t) index]);
        groups.erase(groups.begin() + index);
        if (currentGroup == group)
            currentGroup = groups.front().get();
    });
    if (deselected && delegate != nullptr)
        delegate->groupSelectionChanged();
    return owned;
}

std::vector<std::unique_ptr<SampleGroup>> MInstrument::arrangeGroups(const std::vector<SampleGroup*>& order,
                                                                     std::vector<std::unique_ptr<SampleGroup>> incoming)
{
    if (order.empty())
        return incoming;
    // Room for every list is made first. The audio thread walks the groups:
    // nothing moves before the change is made.
    incoming.reserve(incoming.size() + groups.size());
    std::vector<std::unique_ptr<SampleGroup>> arranged;
    arranged.reserve(order.size());
    std::vector<SampleGroup*> selection;
    selection.reserve(std::max(order.size(), groups.size() + incoming.size()));
    changeStructure([&]() noexcept {
        stopAllVoices();
        for (auto& group : groups)
            incoming.push_back(std::move(group));
        for (auto* wanted : order)
            for (auto& candidate : incoming)
                if (candidate.get() == wanted)
                {
                    arranged.push_back(std::move(candidate));
                    break;
                }
        std::erase(incoming, nullptr);

        for (auto* group : selectedGroups)
            for (auto& kept : arranged)
                if (kept.get() == group && group->params.selected != 0)
                    selection.push_back(group);
        for (auto& group : arranged)
            if (group->params.selected != 0 && std::find(selection.begin(), selection.end(), group.get()) == selection.end())
                selection.push_back(group.get());

        // Swapped, not assigned: the old lists are freed here, after the change.
        groups.swap(arranged);
        selectedGroups.swap(selection);
        if (indexOfGroup(currentGroup) < 0)
            currentGroup = groups.empty() ? nullptr : groups.front().get();
    });
    return incoming;
}

void MInstrument::moveGroup(int from, int to)
{
    const int n = groupCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    changeStructure([&]() noexcept {
        // Within the list's capacity: nothing is allocated.
        auto moved = std::move(groups[(size_t) from]);
        groups.erase(groups.begin() + from);
        groups.insert(groups.begin() + to, std::move(moved));
    });
}

bool MInstrument::setSelected(SampleGroup* group, bool select) noexcept
{
    if (group == nullptr || isGroupSelected(group) == select)
        return false;
    if (select)
    {
        selectedGroups.push_back(group); // capacity reserved in createGroup
        group->params.selected = 1;
    }
    else
    {
        selectedGroups.erase(std::find(selectedGroups.begin(), selectedGroups.end(), group));
        group->params.selected = 0;
    }
    return true;
}

void MInstrument::changeSelection(SampleGroup* group, bool select)
{
    // The audio thread changes the selection too (key switches): the editor's
    // change is made between its blocks.
    bool changed = false;
    changeStructure([&]() noexcept { changed = setSelected(group, select); });
    if (changed && delegate != nullptr)
        delegate->groupSelectionChanged();
}

void MInstrument::selectGroup(SampleGroup* group)
{
    changeSelection(group, true);
}

void MInstrument::deselectGroup(SampleGroup* group)
{
    changeSelection(group, false);
}

void MInstrument::selectGroupInBlock(SampleGroup* group) noexcept
{
    if (setSelected(group, true))
        postNotice(kNoticeGroupSelectionChanged);
}

void MInstrument::deselectGroupInBlock(SampleGroup* group) noexcept
{
    if (setSelected(group, false))
        postNotice(kNoticeGroupSelectionChanged);
}

bool MInstrument::isGroupSelected(const SampleGroup* group) const
{
    return std::find(selectedGroups.begin(), selectedGroups.end(), group) != selectedGroups.end();
}

SampleGroup* MInstrument::groupAt(int index) const
{
    if (index < 0 || index >= groupCount())
        return nullptr;
    return groups[(size_t) index].get();
}

int MInstrument::indexOfGroup(const SampleGroup* group) const
{
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].get() == group)
            return (int) i;
    return -1;
}

int MInstrument::currentGroupIndex() const
{
    return indexOfGroup(currentGroup);
}

void MInstrument::setCurrentGroup(int index)
{
    currentGroup = groupAt(index);
}

void MInstrument::applyParameters()
{
    applyParametersQuietly();
    if (delegate != nullptr)
        delegate->parametersChanged();
}

void MInstrument::applyParametersInBlock() noexcept
{
    applyParametersQuietly();
    postNotice(kNoticeParametersChanged);
}

void MInstrument::applyParametersQuietly() noexcept
{
    // Every value below is a single store, or published lock-free for the audio
    // thread to take over: this also runs there, from controller handling.
    const float gain = std::pow(10.0f, params.volume / 20.0f);
    // A volume that gives no finite gain (a damaged file) silences rather than
    // letting the smoothed gain run away.
    masterGainTarget = gain < 0.000001f || !std::isfinite(gain) ? 0.0f : gain;
    balancePanGains(params.pan, panGainLeft, panGainRight);
    lfo.setRate(params.lfoRate);
    lfo.setWaveform(params.lfoType);
    if (params.filterType > 0)
        filter.setParameters(params.filterType - 1, BiquadFilter::cutoffHz(params.filterCutoff), sampleRate);
    effects->updateParameters(params);
}

void MInstrument::setSampleRate(double rate)
{
    // Every part that depends on the output rate is prepared here, when the
    // device starts or changes its rate: envelopes, the LFO increment, the
    // filter coefficients and the effect chain (which resamples the cabinet).
    sampleRate = (float) rate;
    lfo.setSampleRate(rate > 0.0 ? (float) rate : 44100.0f);
    effects->setSampleRate(rate);
    for (auto& g : groups)
        g->recomputeGroup();
    // A load in progress writes the records; it applies them when it ends.
    if (!busy)
        applyParametersQuietly();
}

void MInstrument::stopAllVoices() noexcept
{
    for (auto& v : voices)
    {
        v->cancelPending();
        v->finish();
    }
}

void MInstrument::stopVoicesOf(const SampleGroup* group, const SampleZone* zone) noexcept
{
    auto doomed = [&](const SampleZone* z) {
        return z != nullptr && (z == zone || (group != nullptr && z->group() == group));
    };
    for (auto& v : voices)
    {
        if (v->isPending() && doomed(v->pendingStartZone()))
            v->cancelPending();
        // A stolen voice may go on to its pending note of another zone.
        if (v->isActive() && doomed(v->zone()))
            v->finish();
    }
}
