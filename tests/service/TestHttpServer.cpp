#include "service/TestHttpServer.h"

namespace servicetest
{
namespace
{
// Reads until the end of the head and then the body its Content-Length
// announces; false on a broken request.
bool readRequest(juce::StreamingSocket& socket, Request& request)
{
    juce::MemoryBlock data;
    char buffer[4096];
    int headEnd = -1;
    // The whole buffer is searched again after every read, so a blank line split across two reads
    // is still found. Each read may wait up to 5 s.
    while (headEnd < 0)
    {
        if (socket.waitUntilReady(true, 5000) != 1)
            return false;
        const int got = socket.read(buffer, sizeof(buffer), false);
        if (got <= 0)
            return false;
        data.append(buffer, (size_t) got);
        const auto text = data.toString();
        headEnd = text.indexOf("\r\n\r\n");
    }
    const auto all = data.toString();
    const auto head = all.substring(0, headEnd);
    auto lines = juce::StringArray::fromLines(head);
    const auto requestLine = juce::StringArray::fromTokens(lines[0], " ", {});
    request.method = requestLine[0];
    request.path = requestLine[1];
    for (int i = 1; i < lines.size(); ++i)
        if (lines[i].containsChar(':'))
            request.headers.set(lines[i].upToFirstOccurrenceOf(":", false, false).trim().toLowerCase(),
                                lines[i].fromFirstOccurrenceOf(":", false, false).trim());

    // A missing Content-Length reads as 0, so a GET ends here. Bytes already read past the head
    // become the start of the body.
    const int length = request.headers["content-length"].getIntValue();
    // Bytes after the head are the start of the body.
    juce::MemoryBlock body(data.begin() + headEnd + 4, data.getSize() - (size_t) headEnd - 4);
    while ((int) body.getSize() < length)
    {
        if (socket.waitUntilReady(true, 5000) != 1)
            return false;
        // Each read asks for at most what is still missing, so nothing past the announced body is
        // taken from the socket.
        const int got = socket.read(buffer, juce::jmin((int) sizeof(buffer), length - (int) body.getSize()), false);
        if (got <= 0)
            return false;
        body.append(buffer, (size_t) got);
    }
    request.body = body.toString();
    return true;
}

juce::String reason(int status)
{
    switch (status)
    {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}
} // namespace

TestHttpServer::TestHttpServer(Handler h) : handler(std::move(h))
{
    // Port 0 lets the system pick a free port, which is read back for url().
    if (!listener.createListener(0, "127.0.0.1"))
        throw std::runtime_error("the test server could not listen");
    boundPort = listener.getBoundPort();
    thread = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer()
{
    // running must be false before the wake-up connection arrives, or serve would treat that
    // connection as a request.
    running = false;
    stopping.signal();
    // Wakes the accept call; the serve loop then sees that it has to stop.
    {
        juce::StreamingSocket wake;
        wake.connect("127.0.0.1", boundPort, 1000);
    }
    thread.join();
    listener.close();
}

juce::String TestHttpServer::url(const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String(boundPort) + path;
}

std::vector<Request> TestHttpServer::requests() const
{
    std::scoped_lock guard(lock);
    return received;
}

void TestHttpServer::setHandler(Handler h)
{
    std::scoped_lock guard(lock);
    handler = std::move(h);
}

int TestHttpServer::closedPort()
{
    // The port is bound and then released, so a connection to it is refused unless something else
    // takes it meanwhile.
    juce::StreamingSocket s;
    s.createListener(0, "127.0.0.1");
    const int p = s.getBoundPort();
    s.close();
    return p;
}

void TestHttpServer::serve()
{
    while (running)
    {
        std::unique_ptr<juce::StreamingSocket> connection(listener.waitForNextConnection());
        // A null connection, or the destructor's wake-up after running went false, ends the loop
        // without handling it.
        if (connection == nullptr || !running)
            break;
        handle(*connection);
    }
}

void TestHttpServer::handle(juce::StreamingSocket& connection)
{
    Request request;
    if (!readRequest(connection, request))
        return;
    Handler h;
    {
        std::scoped_lock guard(lock);
        received.push_back(request);
        // The handler is copied under the lock and run outside it, so setHandler and requests()
        // never wait on a slow handler.
        h = handler;
    }
    const auto response = h(request);
    // wait returns true once stopping is signalled, and the event stays signalled, so shutdown
    // drops a delayed answer instead of waiting out the delay.
    if (response.delayMs > 0 && stopping.wait(response.delayMs))
        return;
    if (response.hangUp)
        return;
    // Content-Length counts the UTF-8 bytes, not characters.
    const juce::MemoryBlock body(response.body.toRawUTF8(), response.body.getNumBytesAsUTF8());
    juce::String head;
    head << "HTTP/1.1 " << response.status << " " << reason(response.status) << "\r\n"
         << "Content-Type: " << response.contentType << "\r\n"
         << "Content-Length: " << (int) body.getSize() << "\r\n"
         << "Connection: close\r\n\r\n";
    connection.write(head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
    if (response.trickleMs <= 0)
    {
        connection.write(body.getData(), (int) body.getSize());
        return;
    }
    // Trickling writes one byte, then pauses trickleMs, and stops on a failed write or on
    // shutdown.
    for (size_t i = 0; i < body.getSize(); ++i)
        if (connection.write(static_cast<const char*>(body.getData()) + i, 1) != 1 || stopping.wait(response.trickleMs))
            return;
}
} // namespace servicetest
