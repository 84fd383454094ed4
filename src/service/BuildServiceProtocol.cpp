/*
 * Builds the JSON request bodies for the build service's get, add and remove calls, wraps a body
 * in an HttpCall with the protocol's time-out, and sorts an HTTP reply into the Reply kinds. Every
 * body shares one envelope, built by a single helper.
 */
#include "service/BuildServiceProtocol.h"

namespace buildservice
{
namespace
{
// The envelope is {"method": method, "params": {...}}, serialised to a JSON string.
juce::String request(const juce::String& method, juce::DynamicObject::Ptr params)
{
    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    root->setProperty("method", method);
    root->setProperty("params", params.get());
    return juce::JSON::toString(juce::var(root.get()));
}
} // namespace

juce::String listBody(const juce::StringArray& ids)
{
    juce::Array<juce::var> list;
    for (const auto& id : ids)
        list.add(id);
    juce::DynamicObject::Ptr params = new juce::DynamicObject();
    // The ids go as a JSON array under "ids"; an empty list still sends an empty array.
    params->setProperty("ids", list);
    return request("get", params);
}

juce::String addBody(const juce::String& id, const juce::String& vendor, const juce::String& player,
                     const juce::String& vendorId, const juce::String& version)
{
    juce::DynamicObject::Ptr params = new juce::DynamicObject();
    params->setProperty("id", id);
    params->setProperty("vendor", vendor);
    params->setProperty("player", player);
    params->setProperty("vendorId", vendorId);
    params->setProperty("version", version);
    return request("add", params);
}

juce::String removeBody(const juce::String& id)
{
    juce::DynamicObject::Ptr params = new juce::DynamicObject();
    params->setProperty("id", id);
    return request("remove", params);
}

HttpCall makeCall(const juce::String& serviceUrl, const juce::String& body)
{
    HttpCall call;
    call.url = serviceUrl;
    call.jsonBody = body;
    call.timeoutMs = kTimeoutMs;
    return call;
}

Reply parseReply(const HttpReply& http)
{
    Reply reply;
    // No HTTP answer keeps the default kind, unreachable, with an empty message.
    if (!http.answered)
        return reply;

    juce::var json;
    // A body that parses but is not an object, such as an array or a bare number, also counts as
    // unreadable.
    if (!juce::JSON::parse(http.body, json).wasOk() || json.getDynamicObject() == nullptr)
    {
        reply.kind = Reply::Kind::unreadable;
        reply.message = "The player build service gave an unreadable answer (HTTP " + juce::String(http.status) + ").";
        return reply;
    }

    reply.json = json;
    const auto ret = json["ret"];
    // Only an integer zero counts: "ret": "0" parses as a string and 0.0 as a double, so both
    // fail, and the status must also be 200.
    const bool retIsZero = (ret.isInt() || ret.isInt64()) && (juce::int64) ret == 0;
    if (http.status == 200 && retIsZero)
    {
        reply.kind = Reply::Kind::succeeded;
        return reply;
    }
    reply.kind = Reply::Kind::failed;
    const auto msg = json["msg"];
    // The service's own "msg" is preferred; without one, a non-200 status is named, e.g. "answered
    // with HTTP 500."; otherwise a 200 whose "ret" was missing or non-zero gets the no-result-code
    // text.
    if (msg.isString() && msg.toString().isNotEmpty())
        reply.message = msg.toString();
    else if (http.status != 200)
        reply.message = "The player build service answered with HTTP " + juce::String(http.status) + ".";
    else
        reply.message = "The player build service gave no result code.";
    return reply;
}
} // namespace buildservice
