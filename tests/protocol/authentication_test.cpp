// Digest and Basic answers: the header for known inputs against independently computed
// values, and the state across requests and reconnects against the scripted fake server.

#include "protocol/authentication.h"
#include "protocol/contact_record.h"
#include "protocol/framing.h"
#include "protocol/requests.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_server.h"
#include "transport/im_connection.h"
#include "transport/log_writer.h"
#include "transport/timeouts.h"
#include "transport/tls_pins.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace zep {
namespace {

using test::FakeServer;
using test::Reply;

const std::string kGreeting = "S 220 test server ready\r\n";

// The parameters of the "Authorization: Digest" line of a request; empty when there is none.
std::map<std::string, std::string> DigestParams(const std::string& request)
{
    std::map<std::string, std::string> params;
    const std::string key = "\r\nAuthorization: Digest ";
    std::size_t at = request.find(key);
    if (at == std::string::npos)
        return params;
    std::string line =
        request.substr(at + key.size(), request.find("\r\n", at + 2) - at - key.size());
    std::stringstream in(line);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::size_t eq = item.find('=');
        std::string value = item.substr(eq + 1);
        EXPECT_GE(value.size(), 2u);
        EXPECT_EQ(value.front(), '"');
        EXPECT_EQ(value.back(), '"');
        params[item.substr(0, eq)] = value.substr(1, value.size() - 2);
    }
    return params;
}

ImAuthState KnownState()
{
    ImAuthState s;
    s.userName = "alice@example.com";
    s.password = "p\xc3\xa4ssword"; // UTF-8, as on the wire
    s.realm = "example.com";
    s.nonce = "abc123";
    s.qop = "auth";
    s.opaque = "op";
    s.nonceCount = 1;
    s.clientNonce = "12345678900001";
    // python3 -c 'import hashlib;
    // print(hashlib.md5("alice@example.com:example.com:pässword".encode()).hexdigest())'
    s.digestKey = "c4eb783e510b5e9acf304d1016ad795b";
    return s;
}

TEST(DigestHeader, KnownInputsGiveIndependentlyComputedValues)
{
    ImAuthState s = KnownState();
    // python3 -c 'import hashlib;
    // print(hashlib.md5("alice@example.com:example.com:pässword".encode()).hexdigest())'
    EXPECT_EQ(Md5Hex(s.userName + ":" + s.realm + ":" + s.password),
              "c4eb783e510b5e9acf304d1016ad795b");
    // python3 -c 'import hashlib; m=lambda s: hashlib.md5(s.encode()).hexdigest();
    //   print(m(m("alice@example.com:example.com:pässword")+":abc123:1:12345678900001:auth:"+m("IM:/")))'
    EXPECT_EQ(DigestHeader(s),
              "\r\nAuthorization: Digest username=\"alice@example.com\",realm=\"example.com\","
              "nonce=\"abc123\",uri=\"/\",qop=\"auth\",nc=\"1\",cnonce=\"12345678900001\","
              "response=\"5bf42c3e4ac7e4da7c24534d39117eaf\",opaque=\"op\"\r\n");
    s.nonceCount = 2;
    // The same command with ":2:" in place of ":1:".
    EXPECT_EQ(DigestParams("X" + DigestHeader(s))["response"], "512c377c2feaca0d5f886060921a840a");
    s.qop.clear();
    // python3 -c 'import hashlib; m=lambda s: hashlib.md5(s.encode()).hexdigest();
    //   print(m(m("alice@example.com:example.com:pässword")+":abc123:"+m("IM:/")))'
    EXPECT_EQ(DigestParams("X" + DigestHeader(s))["response"], "132dff4688e3809f82dc14a3bf65aa24");
}

TEST(DigestChallenge, SchemeWordHidesTheParameterWrittenRightAfterIt)
{
    ImAuthState s = KnownState();
    s.realm = s.userName;
    s.nonce.clear();
    RecordChallenge(s, "Digest realm=\"server\", nonce=\"n1\", qop=\"auth\", opaque=\"o1\"");
    EXPECT_EQ(s.realm, "alice@example.com"); // read as "Digest realm": not recognised
    EXPECT_EQ(s.nonce, "n1");
    EXPECT_EQ(s.qop, "auth");
    EXPECT_EQ(s.opaque, "o1");
    EXPECT_EQ(s.nonceCount, 1u);
    EXPECT_EQ(s.clientNonce.size(), 14u);
    EXPECT_EQ(s.digestKey, Md5Hex("alice@example.com:alice@example.com:p\xc3\xa4ssword"));

    ImAuthState t = KnownState();
    t.nonce.clear();
    RecordChallenge(t, "digest nonce=\"n2\",realm=\"server\"");
    EXPECT_EQ(t.nonce, "");
    EXPECT_EQ(t.realm, "server");
}

TEST(DigestChallenge, UnknownSchemeChangesNothingAndBasicReplacesDigest)
{
    ImAuthState s = KnownState();
    ImAuthState before = s;
    RecordChallenge(s, "Negotiate abc");
    EXPECT_EQ(s.digestKey, before.digestKey);
    EXPECT_EQ(s.clientNonce, before.clientNonce);

    RecordChallenge(s, "Basic realm=\"x\"");
    EXPECT_FALSE(s.HasDigest());
    // python3 -c 'import base64;
    // print(base64.b64encode("alice@example.com:pässword".encode()).decode())'
    EXPECT_EQ(s.basicCredentials, "YWxpY2VAZXhhbXBsZS5jb206cMOkc3N3b3Jk");
}

TEST(DigestChallenge, ClientNoncesDifferEvenWithinOneMillisecond)
{
    std::string a = MakeClientNonce();
    std::string b = MakeClientNonce();
    EXPECT_EQ(a.size(), 14u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos);
}

class AuthExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDefaultTimeouts(5, 5);
        conn.trust.pinFile = pins.File("trust");
    }
    void TearDown() override { SetDefaultTimeouts(240, 240); }

    ImResult Connect(FakeServer& server)
    {
        server.Start();
        return ImConnect(conn, "127.0.0.1", server.Port(), false, false, "", 0);
    }

    test::TempDir pins;
    ImConnection conn;
};

const std::string kLogonOk =
    Reply({"250-1:Alice:alice%40example.com:::::::0:0:0:x:d:0:0", "250 OK"});

TEST_F(AuthExchangeTest, DigestAnswersEveryLaterRequestWithCountingNonceCount)
{
    FakeServer server;
    server.Send(kGreeting)
        .Answer(Reply({"Authenticate: Digest algorithm=MD5, qop=\"auth\", nonce=\"n1\", "
                       "realm=\"r\", opaque=\"o\"",
                       "401 Unauthorized"}))
        .Answer(kLogonOk)
        .Answer(Reply({"250 1"}))
        .Answer(Reply({"250 OK"}));
    ASSERT_EQ(Connect(server), ImResult::Ok);
    ContactRecordUtf8 own;
    ASSERT_EQ(ImLogon(conn, "alice@example.com", "secret", own), ImResult::Ok);
    long long count = 0;
    ASSERT_EQ(ImKeepAlive(conn, 5, count), ImResult::Ok);
    ASSERT_EQ(ImPresence(conn, PresenceStatus::Available, SubStatus::None), ImResult::Ok);
    ASSERT_TRUE(server.Finish());

    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0],
              "LOGON\r\nEmail: alice@example.com\r\nClientType: IM\r\nLogoff: 1\r\n.\r\n");
    EXPECT_TRUE(DigestParams(requests[0]).empty());
    // The header comes right after the command line; the rest is the request unchanged.
    EXPECT_EQ(requests[1].compare(0, 7, "LOGON\r\n"), 0);
    EXPECT_EQ(requests[3].compare(0, 10, "PRESENCE\r\n"), 0);
    EXPECT_NE(requests[2].find("\r\nActivity: 5\r\n.\r\n"), std::string::npos);
    std::string cnonce = DigestParams(requests[1])["cnonce"];
    EXPECT_EQ(cnonce.size(), 14u);
    for (int i = 1; i <= 3; ++i) {
        std::map<std::string, std::string> p = DigestParams(requests[i]);
        EXPECT_EQ(p["nc"], std::to_string(i));
        EXPECT_EQ(p["cnonce"], cnonce);
        EXPECT_EQ(p["username"], "alice@example.com");
        EXPECT_EQ(p["realm"], "r");
        EXPECT_EQ(p["nonce"], "n1");
        EXPECT_EQ(p["uri"], "/");
        EXPECT_EQ(p["qop"], "auth");
        EXPECT_EQ(p["opaque"], "o");
        EXPECT_EQ(p["response"].size(), 32u);
    }
    EXPECT_NE(DigestParams(requests[1])["response"], DigestParams(requests[2])["response"]);
}

TEST_F(AuthExchangeTest, BasicThenDigestSwitchesEveryFollowingRequest)
{
    FakeServer server;
    server.Send(kGreeting)
        .Answer(Reply({"Authenticate: Basic realm=\"r\"", "401 Unauthorized"}))
        .Answer(kLogonOk)
        .Answer(Reply({"250 1"}))
        .Answer(Reply({"Authenticate: Digest realm=\"r\",nonce=\"n9\"", "401 Unauthorized"}))
        .Answer(Reply({"250 2"}))
        .Answer(Reply({"250 3"}));
    ASSERT_EQ(Connect(server), ImResult::Ok);
    ContactRecordUtf8 own;
    ASSERT_EQ(ImLogon(conn, "alice@example.com", "p\xc3\xa4ssword", own), ImResult::Ok);
    long long count = 0;
    ASSERT_EQ(ImKeepAlive(conn, 1, count), ImResult::Ok);
    ASSERT_EQ(ImKeepAlive(conn, 2, count), ImResult::Ok);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(ImKeepAlive(conn, 3, count), ImResult::Ok);
    ASSERT_TRUE(server.Finish());

    std::vector<std::string> r = server.Requests();
    ASSERT_EQ(r.size(), 6u);
    const std::string basic = "\r\nAuthorization: Basic YWxpY2VAZXhhbXBsZS5jb206cMOkc3N3b3Jk\r\n";
    EXPECT_NE(r[1].find(basic), std::string::npos);
    EXPECT_NE(r[2].find(basic), std::string::npos);
    EXPECT_NE(r[3].find(basic), std::string::npos);
    for (int i : {4, 5}) {
        EXPECT_EQ(r[i].find("Basic"), std::string::npos);
        EXPECT_EQ(DigestParams(r[i])["nc"], std::to_string(i - 3));
        EXPECT_EQ(DigestParams(r[i])["qop"], "");
    }
}

// A server that asked a user for Digest and now offers only Basic on a plain connection gets
// no password: someone in the middle may be answering for it.
TEST_F(AuthExchangeTest, BasicAfterDigestIsRefusedWithoutSendingThePassword)
{
    struct Row
    {
        const char* name;
        int rememberedPort; // 0: none; 1: this server's port; 2: another port of the host
        ImResult result;
    };
    const Row rows[] = {
        {"never asked for Digest", 0, ImResult::Ok},
        {"asked for Digest before", 1, ImResult::LessSecureLogon},
        {"another port asked for Digest", 2, ImResult::Ok},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        conn.trust.pinFile = dir.File("trust");
        FakeServer server;
        server.Send(kGreeting)
            .Answer(Reply({"Authenticate: Basic realm=\"r\"", "401 Unauthorized"}))
            .Answer(kLogonOk);
        server.Start();
        if (row.rememberedPort != 0) {
            const auto port = static_cast<std::uint16_t>(server.Port() + row.rememberedPort - 1);
            ASSERT_EQ(RememberDigest(DigestFileFor(conn.trust.pinFile), "127.0.0.1", port),
                      ImResult::Ok);
        }
        ASSERT_EQ(ImConnect(conn, "127.0.0.1", server.Port(), false, false, "", 0), ImResult::Ok);
        ContactRecordUtf8 own;
        EXPECT_EQ(ImLogon(conn, "alice@example.com", "secret", own), row.result);
        ImDisconnect(conn);
        server.Finish(1000);
        bool sent = false;
        for (const std::string& request : server.Requests())
            sent = sent || request.find("Authorization: Basic") != std::string::npos;
        EXPECT_EQ(sent, row.result == ImResult::Ok) << "the password went out only when allowed";
    }
}

TEST_F(AuthExchangeTest, SecondRefusalReachesTheCallerAsFailed)
{
    FakeServer server;
    server.Send(kGreeting)
        .Answer(Reply({"Authenticate: Digest nonce=\"a\",nonce=\"n\"", "401 Unauthorized"}))
        .Answer(Reply({"Authenticate: Digest nonce=\"a\",nonce=\"m\"", "401 Unauthorized"}));
    ASSERT_EQ(Connect(server), ImResult::Ok);
    ContactRecordUtf8 own;
    EXPECT_EQ(ImLogon(conn, "alice@example.com", "wrong", own), ImResult::Failed);
    EXPECT_FALSE(conn.loggedOn);
    ASSERT_TRUE(server.Finish());
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(AuthExchangeTest, NoAuthorizationAfterReconnectAndMethodWordKept)
{
    FakeServer first;
    first.Send(kGreeting)
        .Answer(Reply({"Authenticate: Digest realm=\"r\",nonce=\"n\"", "401 Unauthorized"}))
        .Answer(kLogonOk);
    ASSERT_EQ(Connect(first), ImResult::Ok);
    ContactRecordUtf8 own;
    ASSERT_EQ(ImLogon(conn, "alice@example.com", "secret", own), ImResult::Ok);
    ASSERT_TRUE(first.Finish());
    ImDisconnect(conn);
    EXPECT_EQ(conn.auth.methodWord, "IM");

    FakeServer second;
    second.Send(kGreeting)
        .Answer(Reply({"Authenticate: Digest realm=\"r\",nonce=\"n2\"", "401 Unauthorized"}))
        .Answer(kLogonOk);
    ASSERT_EQ(Connect(second), ImResult::Ok);
    ASSERT_EQ(ImLogon(conn, "alice@example.com", "secret", own), ImResult::Ok);
    ASSERT_TRUE(second.Finish());
    std::vector<std::string> r = second.Requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].find("Authorization"), std::string::npos);
    EXPECT_EQ(DigestParams(r[1])["nc"], "1");
    EXPECT_EQ(DigestParams(r[1])["nonce"], "n2");
}

TEST_F(AuthExchangeTest, TrafficLogNeverHoldsCredentials)
{
    char dir[] = "/tmp/zep-auth-log-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/traffic.log";
    ZepimLog().SetPath(path);
    SetLogMask(kLogAll); // hex dumps included

    FakeServer server;
    server.Send(kGreeting)
        .Answer(Reply({"Authenticate: Basic realm=\"r\"", "401 Unauthorized"}))
        .Answer(kLogonOk);
    ASSERT_EQ(Connect(server), ImResult::Ok);
    ContactRecordUtf8 own;
    ASSERT_EQ(ImLogon(conn, "alice@example.com", "p\xc3\xa4ssword", own), ImResult::Ok);
    ASSERT_TRUE(server.Finish());
    SetLogMask(0);
    ZepimLog().SetPath("");

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string log = text.str();
    EXPECT_NE(log.find("LOGON"), std::string::npos);
    EXPECT_NE(log.find("Authorization:"), std::string::npos);
    EXPECT_EQ(log.find("YWxpY2VAZXhhbXBsZS5jb206cMOkc3N3b3Jk"), std::string::npos);
    // The hex dump shows bytes as characters in rows of 16: no row may show a piece of it.
    EXPECT_EQ(log.find("YWxpY2VA"), std::string::npos);
    EXPECT_EQ(log.find("c3N3b3Jk"), std::string::npos);
    std::remove(path.c_str());
    rmdir(dir);
}

} // namespace
} // namespace zep
