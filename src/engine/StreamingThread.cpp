/*
 * Runs one shared worker thread. On each semaphore release it copies the client list and calls
 * serviceStreams on every client still registered, one at a time. The list and the client being
 * served are guarded by one mutex, and a condition variable lets remove wait until its client is
 * not being served. The first add starts the worker; the remove that empties the list stops and
 * joins it. signal caps pending releases with an atomic counter, so it never blocks.
 */
#include "engine/StreamingThread.h"

#include "engine/QVEThreadClient.h"
#include "platform/Semaphore.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
class Streamer
{
public:
    void add(QVEThreadClient* client)
    {
        // lifecycle is taken before mutex, in the same order as in stop, so a start cannot
        // interleave with a stop's join.
        std::lock_guard<std::mutex> life(lifecycle);
        std::lock_guard<std::mutex> lock(mutex);
        // A client registered twice is kept once.
        if (std::find(clients.begin(), clients.end(), client) != clients.end())
            return;
        clients.push_back(client);
        if (!worker.joinable())
        {
            // A previous stop left quit set, so it is cleared before the new worker starts.
            quit.store(false);
            worker = std::thread([this] { run(); });
        }
    }

    void remove(QVEThreadClient* client)
    {
        bool last;
        {
            std::unique_lock<std::mutex> lock(mutex);
            clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
            // The client is already erased, so the worker's recheck skips it from now on; one wait
            // for the current call to end therefore suffices.
            served.wait(lock, [&] { return serving != client; });
            last = clients.empty();
        }
        // stop runs after the mutex is released, because it joins a worker that needs that mutex
        // to finish its round.
        if (last)
            stop();
    }

    void signal() noexcept
    {
        // Counts releases not yet acquired. At kMaxPendingSignals (999) the function returns
        // without releasing, so the semaphore never passes its maximum.
        int pending = outstanding.load(std::memory_order_relaxed);
        do
        {
            if (pending >= StreamingThread::kMaxPendingSignals)
                return; // a round is already due; it serves every pending request
        } while (!outstanding.compare_exchange_weak(pending, pending + 1, std::memory_order_relaxed));
        semaphore.release();
    }

    bool running()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return worker.joinable();
    }

    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return (int) clients.size();
    }

private:
    void stop()
    {
        std::lock_guard<std::mutex> life(lifecycle);
        std::thread ending;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // An add may have come in after remove saw an empty list; the worker then keeps
            // running.
            if (!worker.joinable() || !clients.empty())
                return;
            ending = std::move(worker);
        }
        quit.store(true);
        // Wakes the worker, which sees quit right after its next acquire.
        signal();
        // No clients are left, so the thread ends at once. Joining instead of
        // killing it after a grace period leaves no lock or file half-held.
        ending.join();
    }

    void run()
    {
        std::vector<QVEThreadClient*> round;
        for (;;)
        {
            semaphore.acquire();
            // Each acquire removes one counted signal, so the count keeps matching the semaphore.
            outstanding.fetch_sub(1, std::memory_order_relaxed);
            if (quit.load())
                return;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // The copy lets serviceStreams run without the mutex, so add and remove are not
                // held up by a round.
                round = clients;
            }
            for (QVEThreadClient* client : round)
            {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (std::find(clients.begin(), clients.end(), client) == clients.end())
                        continue; // unregistered during this round
                    serving = client;
                }
                client->serviceStreams();
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    serving = nullptr;
                }
                // Notified after serving is cleared, so a waiting remove sees its condition met.
                served.notify_all();
            }
        }
    }

    std::mutex lifecycle; // orders starting and stopping the thread
    std::mutex mutex;     // guards clients and serving
    std::condition_variable served;
    std::vector<QVEThreadClient*> clients;
    QVEThreadClient* serving = nullptr;
    std::thread worker;
    std::atomic<bool> quit { false };
    std::atomic<int> outstanding { 0 };
    platform::Semaphore semaphore { StreamingThread::kMaxPendingSignals };
};

// Never destroyed: instruments may outlive static destruction order, and a
// thread still running at exit simply ends with the process.
Streamer& streamer()
{
    static Streamer* instance = new Streamer;
    return *instance;
}
} // namespace

namespace StreamingThread
{
void registerClient(QVEThreadClient* client)
{
    if (client != nullptr)
        streamer().add(client);
}

void unregisterClient(QVEThreadClient* client)
{
    streamer().remove(client);
}

void signal() noexcept
{
    streamer().signal();
}

bool isRunning()
{
    return streamer().running();
}

int clientCount()
{
    return streamer().count();
}
} // namespace StreamingThread
