/*
 * Fakes the build service. The TestHttpServer hands each request to handle, which parses the body
 * as a JSON call. handle then returns the test's answer override, or acts on the players map and
 * replies in JSON. calls() rereads the bodies the server recorded.
 */
#include "service/FakeBuildService.h"

namespace servicetest
{
// players is declared before server, so the map exists before the server can dispatch a request
// into handle.
FakeBuildService::FakeBuildService() : server([this](const Request& r) { return handle(r); })
{
}

std::vector<juce::var> FakeBuildService::calls() const
{
    std::vector<juce::var> result;
    // The const_cast lets calls() stay const while reading the server's recorded requests.
    for (const auto& r : const_cast<TestHttpServer&>(server).requests())
        result.push_back(juce::JSON::parse(r.body));
    return result;
}

void FakeBuildService::addPlayer(const juce::String& id, Player p)
{
    players[id] = std::move(p);
}

Response FakeBuildService::json(const juce::var& value) const
{
    return { 200, juce::JSON::toString(value), "application/json" };
}

Response FakeBuildService::handle(const Request& request)
{
    const auto call = juce::JSON::parse(request.body);
    if (answer)
        return answer(call);

    juce::DynamicObject::Ptr reply = new juce::DynamicObject();
    reply->setProperty("ret", 0);
    const auto method = call["method"].toString();
    const auto params = call["params"];
    if (method == "get")
    {
        juce::StringArray ids;
        if (const auto* asked = params["ids"].getArray())
            for (const auto& id : *asked)
                ids.add(id.toString());
        juce::Array<juce::var> rows;
        // With listingOrder {cccc, aaaa, bbbb} and asked ids {aaaa, bbbb, cccc}, the rows come
        // back cccc, aaaa, bbbb. Ids that were not asked for, or are unknown, are skipped.
        for (const auto& id : listingOrder.isEmpty() ? ids : listingOrder)
        {
            const auto it = players.find(id);
            if (it == players.end() || !ids.contains(id))
                continue;
            juce::DynamicObject::Ptr row = new juce::DynamicObject();
            row->setProperty("id", id);
            row->setProperty("vendor", it->second.vendor);
            row->setProperty("player", it->second.player);
            row->setProperty("status", it->second.status);
            row->setProperty("version", it->second.version);
            row->setProperty("mac", it->second.mac);
            row->setProperty("win", it->second.win);
            rows.add(row.get());
        }
        reply->setProperty("status", rows);
    }
    else if (method == "add")
    {
        const auto id = params["id"].toString();
        // The new player takes the Player defaults (status building, version 2.10.3, no links),
        // and a player with an existing id is overwritten.
        addPlayer(id, { params["vendor"].toString(), params["player"].toString() });
        reply->setProperty("id", id);
    }
    else if (method == "remove")
    {
        players.erase(params["id"].toString());
    }
    else
    {
        reply->setProperty("ret", 1);
        reply->setProperty("msg", "unknown method");
    }
    return json(reply.get());
}
} // namespace servicetest
