/*
 * Picks each web address from its environment variable or from the built-in default, and vets
 * addresses. isAllowed rejects any whitespace. It accepts https with a non-empty host, or http
 * whose host, cut out by hostOf, is a loopback host. An override that fails yields an empty
 * string, never the default.
 */
#include "service/WebAddresses.h"

#include <iostream>

namespace webaddresses
{
namespace
{
// An override that fails the rule is not used; the caller then reports the
// address as unreachable instead of silently talking to the default.
juce::String resolve(const char* variable, const char* fallback)
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable(variable, {}).trim();
    if (overridden.isEmpty())
        return fallback;
    if (isAllowed(overridden))
        return overridden;
    std::cerr << variable << " ignored: only https addresses (or http to this machine) are used" << std::endl;
    return {};
}

juce::String schemeOf(const juce::String& address)
{
    // Without "://" this returns the whole address. isHttps still fails then, because hostOf
    // returns empty.
    return address.upToFirstOccurrenceOf("://", false, false).toLowerCase();
}
} // namespace

juce::String updateUrl()
{
    return resolve(kUpdateVariable, kDefaultUpdateUrl);
}

juce::String downloadUrl()
{
    return resolve(kDownloadVariable, kDefaultDownloadUrl);
}

juce::String serviceUrl()
{
    return resolve(kServiceVariable, kDefaultServiceUrl);
}

juce::String hostOf(const juce::String& address)
{
    if (!address.contains("://"))
        return {};
    auto authority = address.fromFirstOccurrenceOf("://", false, false);
    for (auto end : { "/", "?", "#" })
        authority = authority.upToFirstOccurrenceOf(end, false, false);
    // Drops user info; the last "@" counts, so "u@v@host:1" keeps "host:1".
    authority = authority.fromLastOccurrenceOf("@", false, false);
    // A bracketed IPv6 literal such as "[::1]:8080" gives "::1", so its colons are not read as a
    // port.
    if (authority.startsWithChar('['))
        return authority.substring(1).upToFirstOccurrenceOf("]", false, false).toLowerCase();
    return authority.upToFirstOccurrenceOf(":", false, false).toLowerCase();
}

bool isLoopbackHost(const juce::String& host)
{
    if (host == "localhost" || host == "::1")
        return true;
    juce::StringArray parts;
    parts.addTokens(host, ".", {});
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const auto& p : parts)
        if (p.isEmpty() || p.length() > 3 || !p.containsOnly("0123456789") || p.getIntValue() > 255)
            return false;
    return true;
}

bool isHttps(const juce::String& address)
{
    return schemeOf(address) == "https" && hostOf(address).isNotEmpty();
}

bool isAllowed(const juce::String& address)
{
    if (address.containsAnyOf(" \t\r\n"))
        return false;
    if (isHttps(address))
        return true;
    return schemeOf(address) == "http" && isLoopbackHost(hostOf(address));
}
} // namespace webaddresses
