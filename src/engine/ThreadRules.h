#pragma once

// Who may touch what. Every public engine function names the threads that may
// call it in its comment, using these names.
//
// message thread  Windows, views, commands and every record edit. Record fields
//                 (InstrumentParams, GroupParams, ZoneParams and the zone's derived
//                 envelope values) are written in place, one 32/64-bit value at a
//                 time, without locks; the audio thread reads them as they are.
//                 Structural edits (adding or removing zones or groups, swapping a
//                 zone grid, changing the group selection, replacing a zone's
//                 sample, rebuilding voices) go through MInstrument::changeStructure:
//                 built beforehand, exchanged between two audio blocks by the audio
//                 thread itself (AudioHandoff), freed afterwards. Replacing a
//                 sample and rebuilding voices also hold the StructureLock
//                 exclusively, to keep the streaming thread out meanwhile.
// job thread      File jobs (load, save, import). Sets `busy`; its structural
//                 changes are made on the job thread at once, since the audio
//                 thread renders silence while `busy` is set.
// audio thread    processBlock only. Never allocates, opens files, locks or
//                 waits, and never calls the delegate. It drains the event FIFO
//                 (EventFifo: atomic indices only). At the start of each block it
//                 makes the structural change an editor handed over, if any
//                 (stopping the voices of what the change takes out), and reads
//                 the structure freely until the block ends. A block is silent
//                 only while `busy` is set, or when it begins while an editor
//                 makes a change itself because no block had begun for
//                 AudioHandoff::kStalledMs. What the delegate would hear from it
//                 (parameters or group selection changed by a controller or key
//                 switch) is left as notices that the message thread collects
//                 with takePendingNotices.
// MIDI thread     addEvent only (producers serialise on the FIFO's own mutex,
//                 which the audio thread never takes; a full FIFO drops the event).
// streaming thread Refills disk-streaming voice buffers. Takes the StructureLock
//                 shared for each round (it may wait for an edit) and each
//                 voice's own mutex. A structural change returns only once a
//                 round begun before it has ended.
//
// Objects the audio or streaming thread may reference (zones, groups, voices,
// grids, sample data) are unlinked by a structural change that also stops
// every voice that plays them (which ends their streaming requests); once
// changeStructure has returned they may be freed.
