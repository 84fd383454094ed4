// Version comparison, plug-in ids, the address rules, the BROWSER convention
// and the service's request bodies and reply rules, without a network.

#include "app/UpdateChecker.h"
#include "app/VersionNumber.h"
#include "service/BuildServiceProtocol.h"
#include "service/PluginId.h"
#include "service/WebAddresses.h"
#include "service/WebBrowser.h"
#include "service/ServiceTestSupport.h"

#include <gtest/gtest.h>

TEST(VersionNumbers, ComparedPartByPartAsIntegers)
{
    const struct
    {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        { "2.9.0", "2.10.3", -1 },  { "2.10.3", "2.10.3", 0 }, { "2.11.0", "2.10.3", 1 },
        { "2.10", "2.10.0", 0 },    { "2.1", "2.10.3", -1 },    { "3", "2.99.99.99", 1 },
        { "2.010.3", "2.10.3", 0 }, { "2.10.3.1", "2.10.3", 1 },
        // Longer than any integer type.
        { "2.99999999999999999999999", "2.99999999999999999999998", 1 },
    };
    // The last case has parts longer than any integer type, so the comparison must still order
    // them correctly rather than overflow or treat them as equal.
    for (const auto& c : cases)
    {
        EXPECT_EQ(versionnumber::compare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(versionnumber::compare(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

// Accepted: one to four digit groups joined by single points, leading zeros allowed ("00.1").
// Refused: empty input, a leading, trailing or doubled point, a fifth group, letters, signs,
// spaces, markup, and a run of 33 digits even though it has no point at all, so length is bounded
// too.
TEST(VersionNumbers, OnlyDigitsAndAtMostThreePoints)
{
    for (const char* good : { "2", "2.11.0", "1.2.3.4", "00.1" })
        EXPECT_TRUE(versionnumber::isValid(good)) << good;
    for (const char* bad : { "", "2.", ".2", "2..1", "1.2.3.4.5", "v2.11", "2.11.0-beta", "-1", "2 .1", "<html>",
                             "123456789012345678901234567890123" })
        EXPECT_FALSE(versionnumber::isValid(bad)) << bad;
}

// judge compares the answer with the running version "2.10.3". Only status 200 with a body that is
// a valid version after trimming surrounding whitespace counts. A newer version gives newer, and
// an equal or older one gives latest. Any other status, an HTML page sent with 200, an empty body
// or a failed connection (first field false) gives unreachable.
TEST(UpdateVerdict, OnlyAnOkAnswerHoldingAVersionCounts)
{
    using V = UpdateChecker::Verdict;
    const struct
    {
        HttpReply reply;
        V verdict;
    } cases[] = {
        { { true, 200, "2.11.0" }, V::newer },
        { { true, 200, " 2.11.0\r\n" }, V::newer },
        { { true, 200, "2.10.3" }, V::latest },
        { { true, 200, "2.9.0" }, V::latest },
        { { true, 200, "2.1" }, V::latest },
        { { true, 404, "2.11.0" }, V::unreachable },
        { { true, 500, "<html><body>500 Internal Server Error</body></html>" }, V::unreachable },
        { { true, 200, "<html>Sign in to the hotel network</html>" }, V::unreachable },
        { { true, 200, "" }, V::unreachable },
        { { false, 0, "" }, V::unreachable },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateChecker::judge(c.reply, "2.10.3").verdict, c.verdict) << c.reply.status << " " << c.reply.body;
    // latestVersion carries the trimmed number, without the leading space or the line end.
    EXPECT_EQ(UpdateChecker::judge({ true, 200, " 2.11.0\n" }, "2.10.3").latestVersion, "2.11.0");
}

TEST(PluginIds, HashOfTheNamesPicksFourAlphabetCharacters)
{
    // Pinning the alphabet size and two exact ids makes any change to the hash or the alphabet
    // fail here.
    EXPECT_EQ(juce::String(pluginid::kIdAlphabet).length(), 69);
    EXPECT_EQ(pluginid::makePluginId("A", ""), "111)");
    EXPECT_EQ(pluginid::makePluginId("A", "B"), "11I5");
    // Wraps as an unsigned 32-bit value; code points, not bytes.
    for (const auto& [vendor, player] : { std::pair { "Orvel Instruments", "Grand Piano" },
                                          std::pair { "M\xc3\xbcller", "" } })
    {
        // The vendor is built from UTF-8 bytes, and the resulting id must still pass isValid.
        const auto id = pluginid::makePluginId(juce::String::fromUTF8(vendor), player);
        EXPECT_TRUE(pluginid::isValid(id)) << id;
    }
    // These two vendor strings are different character sequences, so the hash must work on the
    // decoded characters and give two different ids.
    EXPECT_NE(pluginid::makePluginId(juce::String::fromUTF8("M\xc3\xbcller"), ""),
              pluginid::makePluginId("M\xc3\x83\xc2\xbcller", ""));

    // isValid wants exactly four characters: "`$()" shows that punctuation can belong to the
    // alphabet, while "/", a space and "-" do not, and three or five characters fail. An id like
    // "../x" therefore never passes.
    for (const char* good : { "abcd", "`$()", "11I5" })
        EXPECT_TRUE(pluginid::isValid(good)) << good;
    for (const char* bad : { "", "abc", "abcde", "ab/d", "ab d", "ab-d", "../x" })
        EXPECT_FALSE(pluginid::isValid(bad)) << bad;
}

TEST(WebAddresses, HttpsEverywhereHttpOnlyToThisMachine)
{
    const struct
    {
        const char* address;
        bool allowed;
    } cases[] = {
        { "https://orvel.example/update", true },
        { "HTTPS://orvel.example", true },
        { "http://127.0.0.1:8080/v", true },
        { "http://127.1.2.3/v", true },
        { "http://localhost:9000/", true },
        { "http://[::1]:9000/", true },
        { "http://orvel.example/update", false },
        { "http://127.0.0.1.evil.example/", false },
        { "http://localhost.evil.example/", false },
        { "http://127.0.0.1@evil.example/", false },
        { "file:///etc/passwd", false },
        { "ftp://127.0.0.1/", false },
        { "https://", false },
        { "https://orvel.example/a b", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(webaddresses::isAllowed(c.address), c.allowed) << c.address;
}

// Overrides pass the same rule. A loopback HTTP update address is used as given, but the refused
// service address yields an empty URL rather than the default, so a rejected override never sends
// requests elsewhere. Once both are unset, every getter returns its built-in default.
TEST(WebAddresses, EnvironmentOverridesAreCheckedToo)
{
    ::setenv(webaddresses::kUpdateVariable, "http://127.0.0.1:1234/latest", 1);
    ::setenv(webaddresses::kServiceVariable, "http://evil.example/api", 1);
    EXPECT_EQ(webaddresses::updateUrl(), "http://127.0.0.1:1234/latest");
    EXPECT_EQ(webaddresses::serviceUrl(), ""); // refused, never the plain-http address
    ::unsetenv(webaddresses::kUpdateVariable);
    ::unsetenv(webaddresses::kServiceVariable);
    EXPECT_EQ(webaddresses::updateUrl(), webaddresses::kDefaultUpdateUrl);
    EXPECT_EQ(webaddresses::serviceUrl(), webaddresses::kDefaultServiceUrl);
    EXPECT_EQ(webaddresses::downloadUrl(), webaddresses::kDefaultDownloadUrl);
}

// BROWSER holds colon-separated commands, each split into words, with double quotes keeping "my
// viewer" as one word. %s becomes the address, and a command without %s gets the address appended
// as its last argument. The address, with its "?", "=" and ";", stays one argument, and an empty
// variable gives no commands.
TEST(WebBrowser, BrowserVariableListsCommands)
{
    const juce::String address = "https://orvel.example/a?b=1;c";
    const auto commands = webbrowser::browserCommands("mybrowser --new-tab %s:lynx: \"my viewer\" -x", address);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0], juce::StringArray("mybrowser", "--new-tab", address));
    EXPECT_EQ(commands[1], juce::StringArray("lynx", address));
    EXPECT_EQ(commands[2], juce::StringArray("my viewer", "-x", address));
    EXPECT_TRUE(webbrowser::browserCommands("", address).empty());
}

TEST(WebBrowser, OpensOnlyWebAddresses)
{
    // Anything that is not a web address, including the empty string, makes open return false.
    for (const char* address : { "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "" })
        EXPECT_FALSE(webbrowser::open(address)) << address;
}

TEST(BuildServiceProtocol, RequestBodies)
{
    // Each body is parsed and written again in the framework's one-line form, so the check pins
    // its structure: a method name plus a params object.
    EXPECT_EQ(juce::JSON::toString(juce::JSON::parse(buildservice::listBody({ "abcd", "wxyz" })), true),
              R"({"method": "get", "params": {"ids": ["abcd", "wxyz"]}})");
    // The properties in the order the service expects, as the framework's writer lays them out.
    const auto add = buildservice::addBody("11I5", "A", "B", "111)", "2.10.3");
    // The add body must already be in the writer's own layout, and the next check fixes its
    // property order as id, vendor, player, vendorId, version.
    EXPECT_EQ(add, juce::JSON::toString(juce::JSON::parse(add)));
    EXPECT_EQ(juce::JSON::toString(juce::JSON::parse(add), true),
              R"j({"method": "add", "params": {"id": "11I5", "vendor": "A", "player": "B", "vendorId": "111)", )j"
              R"j("version": "2.10.3"}})j");
    EXPECT_EQ(juce::JSON::toString(juce::JSON::parse(buildservice::removeBody("abcd")), true),
              R"({"method": "remove", "params": {"id": "abcd"}})");
}

// No connection gives unreachable with an empty message. A body that is not a JSON object, whether
// an HTML page or even the valid array "[0]", gives unreadable. A non-200 status gives failed even
// with ret 0. A missing ret, the string "0" or the fraction 0.5 also fail. Only an integer ret of
// 0 in a 200 answer succeeds, and a nonzero ret passes the service's msg through as the message.
TEST(BuildServiceProtocol, OnlyRetZeroInAnOkAnswerSucceeds)
{
    using K = buildservice::Reply::Kind;
    const struct
    {
        HttpReply reply;
        K kind;
        const char* message;
    } cases[] = {
        { { true, 200, R"({"ret": 0, "id": "abcd"})" }, K::succeeded, "" },
        { { true, 200, R"({"ret": 3, "msg": "quota reached"})" }, K::failed, "quota reached" },
        { { true, 200, R"({"id": "abcd"})" }, K::failed, "The player build service gave no result code." },
        { { true, 200, R"({"ret": "0"})" }, K::failed, "The player build service gave no result code." },
        { { true, 200, R"({"ret": 0.5})" }, K::failed, "The player build service gave no result code." },
        { { true, 500, R"({"ret": 0})" }, K::failed, "The player build service answered with HTTP 500." },
        { { true, 200, "<html>portal</html>" }, K::unreadable, "The player build service gave an unreadable answer (HTTP 200)." },
        { { true, 200, "[0]" }, K::unreadable, "The player build service gave an unreadable answer (HTTP 200)." },
        { { false, 0, "" }, K::unreachable, "" },
    };
    for (const auto& c : cases)
    {
        const auto reply = buildservice::parseReply(c.reply);
        EXPECT_EQ(reply.kind, c.kind) << c.reply.body;
        EXPECT_EQ(reply.message, c.message) << c.reply.body;
    }
}

TEST(WebBrowser, BrowserVariableComesFirst)
{
    // For its lifetime the recorder points BROWSER at a script, so this shows that open tries that
    // variable first. opened() waits for the script's process to write the line.
    servicetest::BrowserRecorder browser;
    EXPECT_TRUE(webbrowser::open("https://orvel.example/manual.pdf"));
    EXPECT_EQ(browser.opened(), juce::StringArray("https://orvel.example/manual.pdf"));
}
