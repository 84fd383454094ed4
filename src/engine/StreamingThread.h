#pragma once

class QVEThreadClient;

// The one background thread of the process that refills disk-streaming voice
// buffers. It sleeps on a counting semaphore; each signal wakes it for one
// round in which it calls serviceStreams on every registered client.
//
// The thread starts with the first registered client and stops (and is
// joined) when the last one unregisters.
namespace StreamingThread
{
// Message thread: from the client's constructor, once it is fully built.
void registerClient(QVEThreadClient* client);
// Message thread: from the client's destructor, before anything that
// serviceStreams touches is torn down. Returns only when the thread is no
// longer inside this client's serviceStreams. Must not be called while holding
// a lock that serviceStreams takes.
void unregisterClient(QVEThreadClient* client);
// Any thread, the audio thread included: requests a round. Never blocks and
// never allocates; signals beyond the semaphore's maximum are merged.
void signal() noexcept;

bool isRunning();
int clientCount();

constexpr int kMaxPendingSignals = 999;
} // namespace StreamingThread
