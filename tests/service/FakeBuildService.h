#pragma once

#include "service/TestHttpServer.h"

#include <map>

namespace servicetest
{
// The build service's protocol over the test server: keeps the players it
// was asked for and answers get, add and remove; `answer` replaces the next
// answers with a failure of the test's choice.
class FakeBuildService
{
public:
    struct Player
    {
        juce::String vendor, player, status = "building", version = "2.10.3", mac, win;
    };

    FakeBuildService();

    juce::String url() const { return server.url("/api"); }
    TestHttpServer& http() { return server; }
    // The JSON bodies received, parsed.
    std::vector<juce::var> calls() const;

    void addPlayer(const juce::String& id, Player p);
    // Lists rows in this order instead of the order asked for.
    juce::StringArray listingOrder;
    // When set, every answer is this (a failure mode).
    std::function<Response(const juce::var& call)> answer;

private:
    Response handle(const Request& request);
    Response json(const juce::var& value) const;

    std::map<juce::String, Player> players;
    TestHttpServer server;
};
} // namespace servicetest
