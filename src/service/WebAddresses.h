#pragma once

#include <juce_core/juce_core.h>

// The web addresses the editor talks to, in one place. Each can be replaced
// through an environment variable (a local test server, a staging site); an
// address is used only when it is https, or plain http to this machine.
namespace webaddresses
{
inline constexpr const char* kUpdateVariable = "ORVEL_UPDATE_URL";
inline constexpr const char* kDownloadVariable = "ORVEL_DOWNLOAD_URL";
inline constexpr const char* kServiceVariable = "ORVEL_SERVICE_URL";

// Defaults on the reserved example domain until the maker's are known.
inline constexpr const char* kDefaultUpdateUrl = "https://orvel.example/update/latest-version.txt";
inline constexpr const char* kDefaultDownloadUrl = "https://orvel.example/download";
inline constexpr const char* kDefaultServiceUrl = "https://orvel.example/player-builds/api";
inline constexpr const char* kManualUrl = "https://orvel.example/manuals/OrvelSamplerEditor.pdf";

// The endpoint answering GET with the newest editor version as text.
juce::String updateUrl();
// The page offering the newest editor.
juce::String downloadUrl();
// The player build service, one endpoint for every call.
juce::String serviceUrl();

// https anywhere, http only to a loopback host (localhost, 127.x.x.x, ::1).
bool isAllowed(const juce::String& address);
bool isHttps(const juce::String& address);
bool isLoopbackHost(const juce::String& host);
// The host part of an http(s) address, without brackets, user info or port.
juce::String hostOf(const juce::String& address);
} // namespace webaddresses
