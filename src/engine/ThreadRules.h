#pragma once

// Who may touch what. Every public engine function names the threads that may
// call it in its comment, using these names.
//
// message thread  Windows, views, commands and every record edit. Record fields
//                 (InstrumentParams, GroupParams, ZoneParams and the zone's derived
//                 envelope values) are written in place, one 32/64-bit value at a
//                 time, without locks; the audio thread reads them as they are.
//                 Structural edits (adding or removing zones or groups, swapping a
//                 zone grid, loading, rebuilding voices) happen only while holding
//                 the instrument's StructureLock exclusively.
// job thread      File jobs (load, save, import). Sets `busy` and takes the
//                 StructureLock exclusively for the structural part of its work.
// audio thread    processBlock only. Never allocates, opens files, locks or
//                 waits, and never calls the delegate. It drains the event FIFO
//                 (EventFifo: atomic indices only) and try-locks the
//                 StructureLock shared for one block; when that fails (an edit is
//                 under way) or `busy` is set, the block is silent. Editors aim
//                 their exclusive holds at the start of a block period and keep
//                 them short (build outside, exchange inside), so while audio
//                 runs an edit does not silence a block. What the
//                 delegate would hear from it (parameters or group selection
//                 changed by a controller or key switch) is left as notices that
//                 the message thread collects with takePendingNotices.
// MIDI thread     addEvent only (producers serialise on the FIFO's own mutex,
//                 which the audio thread never takes; a full FIFO drops the event).
// streaming thread Refills disk-streaming voice buffers. Takes the StructureLock
//                 shared (it may wait for an edit) and each voice's own mutex.
//
// Objects the audio or streaming thread may reference (zones, groups, voices)
// are unlinked from the structure under the exclusive StructureLock, after
// every voice that plays them was stopped (which also ends their streaming
// requests); only then may they be freed, preferably after the lock is let go.
