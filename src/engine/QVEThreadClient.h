#pragma once

// A client of the process-wide streaming thread. Slot order: serviceStreams, destructor.
class QVEThreadClient
{
public:
    // Streaming thread: refill what the client's voices requested.
    virtual void serviceStreams() = 0;
    virtual ~QVEThreadClient() = default;
};
