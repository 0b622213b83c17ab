// Reading proxy URLs and no_proxy lists as curl does.
#include "net/Proxy.h"

#include <gtest/gtest.h>

namespace {

TEST(Proxy, ReadsTheProxyUrl)
{
    const struct {
        const char* text;
        bool valid;
        const char* host;
        int port;
        const char* credentials;
    } cases[] = {
        {"http://proxy.example:3128", true, "proxy.example", 3128, ""},
        {"proxy.example:8080/", true, "proxy.example", 8080, ""},
        {"http://proxy.example", true, "proxy.example", 1080, ""},
        {"HTTP://anna:ge%3Aheim@proxy.example:3128", true, "proxy.example", 3128, "anna:ge:heim"},
        {"http://anna@proxy.example:3128", true, "proxy.example", 3128, "anna"},
        {"https://proxy.example:3128", false, "", 0, ""},
        {"socks5://proxy.example:1080", false, "", 0, ""},
        {"http://anna:%zz@proxy.example", false, "", 0, ""},
        {"http://@proxy.example", false, "", 0, ""},
        {"http://proxy.example:99999", false, "", 0, ""},
        {"", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ProxyAddress proxy{"unchanged", 1, ""};
        EXPECT_EQ(ParseProxyUrl(c.text, proxy), c.valid);
        if (c.valid) {
            EXPECT_EQ(proxy.host, c.host);
            EXPECT_EQ(proxy.port, c.port);
            EXPECT_EQ(proxy.credentials, c.credentials);
        } else {
            EXPECT_EQ(proxy.host, "unchanged");
        }
    }
}

TEST(Proxy, BypassesTheHostsAndDomainsNoProxyNames)
{
    const struct {
        const char* noProxy;
        const char* host;
        bool bypassed;
    } cases[] = {
        {"example.com", "example.com", true},
        {"example.com", "updates.example.com", true},
        {".example.com", "updates.Example.COM", true},
        {"example.com", "badexample.com", false},
        {"example.com", "example.com.evil", false},
        {"a.example, 10.0.0.1", "10.0.0.1", true},
        {" a.example , b.example ", "b.example", true},
        {"10.0.0.1", "10.0.0.10", false},
        {"*", "anything.example", true},
        {"", "example.com", false},
        {",,", "example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BypassesProxy(c.noProxy, c.host), c.bypassed) << c.noProxy << " / " << c.host;
}

TEST(Proxy, AuthorizationCarriesTheCredentialsInBase64)
{
    EXPECT_EQ(ProxyAuthorizationLine({"p", 1, "Aladdin:open sesame"}),
              "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n");
    EXPECT_EQ(ProxyAuthorizationLine({"p", 1, ""}), "");
}

} // namespace
