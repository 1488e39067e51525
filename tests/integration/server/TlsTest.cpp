// HTTPS served directly from a certificate and key, without a proxy in front.
#include "ServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::test {
namespace {

using Tls = ServerTest;

// One request over TLS (certificate not checked: it is self-signed for the test); the raw answer.
// `legacyCipher`: offer only TLS 1.2 with that cipher list, as an old client would.
std::string tlsExchange(unsigned short port, const std::string& request, const char* legacyCipher = nullptr)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (legacyCipher) {
        SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_security_level(ctx, 0);
        SSL_CTX_set_cipher_list(ctx, legacyCipher);
    }
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) == 1) {
            SSL_write(ssl, request.data(), static_cast<int>(request.size()));
            char buf[4096];
            int n;
            while ((n = SSL_read(ssl, buf, sizeof buf)) > 0)
                out.append(buf, static_cast<std::size_t>(n));
        }
        SSL_free(ssl);
    }
    ::close(fd);
    SSL_CTX_free(ctx);
    return out;
}

TEST_P(Tls, ServesHttpsFromCertificateAndKey)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "the transport does not depend on the store";
    const auto cert = m_folder / "cert.pem";
    const auto key = m_folder / "key.pem";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                             key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "the openssl command is not available to make a test certificate";
    restart({"--tls-cert", cert.string(), "--tls-key", key.string()});

    const std::string answer = tlsExchange(port(), "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 60);
    EXPECT_NE(answer.find("{\"status\":\"ok\"}"), std::string::npos);
    EXPECT_NE(answer.find("Strict-Transport-Security: max-age="), std::string::npos) << answer.substr(0, 400);
    // TLS 1.2 works with forward-secret AEAD suites only.
    EXPECT_TRUE(tlsExchange(port(), "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                            "ECDHE-RSA-AES128-GCM-SHA256")
                    .starts_with("HTTP/1.1 200"));
    for (const char* weak : {"AES128-SHA", "AES256-GCM-SHA384", "ECDHE-RSA-AES128-SHA", "DHE-RSA-AES128-SHA"})
        EXPECT_TRUE(tlsExchange(port(), "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", weak).empty())
            << weak << " was accepted";
    // Plain HTTP on the TLS port gets no answer.
    EXPECT_EQ(rawExchange(port(), "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n").find("HTTP/1.1 200"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stores, Tls, ::testing::Values("sqlite", "postgresql"), storeName);

} // namespace
} // namespace velmora::test
