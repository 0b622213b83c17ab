// The test signer's output is what OpenSSL makes: the verifier accepts it for the matching
// key only, on every platform, for both private key formats.
#include "TestSigner.h"

#include "crypto/Signature.h"

#include "OpenSslFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace openssl_fixtures;

EcPublicKey OnlyKey(std::string_view pem)
{
    std::vector<EcPublicKey> keys = ParsePublicKeysPem(pem);
    EXPECT_EQ(keys.size(), 1u);
    return keys.empty() ? EcPublicKey{} : keys[0];
}

TEST(TestSigner, SignaturesVerifyWithTheMatchingKeyOnly)
{
    const struct {
        std::string_view privateKey, publicKey, otherPublicKey;
        const char* format;
    } cases[] = {
        {kSignerPrivatePem, kSignerPublicPem, kOtherPublicPem, "SEC1"},
        {kOtherPrivatePem, kOtherPublicPem, kSignerPublicPem, "PKCS#8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const EcPublicKey key = OnlyKey(c.publicKey);
        const EcPublicKey other = OnlyKey(c.otherPublicKey);
        // Enough signatures that r comes with and without a sign byte, and s would be high
        // for some of them.
        for (int n = 0; n < 24; ++n) {
            SCOPED_TRACE(n);
            const std::string message = "listing " + std::to_string(n);
            const std::string signature = SignForTest(std::string(c.privateKey), message);
            ASSERT_FALSE(signature.empty());
            EXPECT_TRUE(VerifySignature(key, message, signature));
            EXPECT_FALSE(VerifySignature(other, message, signature));
            EXPECT_FALSE(VerifySignature(key, message + ".", signature));
        }
    }
}

TEST(TestSigner, FailsWithoutAUsableP256PrivateKey)
{
    const struct {
        std::string pem;
        const char* fault;
    } cases[] = {
        {"", "nothing"},
        {std::string(kSignerPublicPem), "a public key"},
        {std::string(kP384PrivatePem), "a secp384r1 key"},
        {"-----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY-----\n", "not a key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_EQ(SignForTest(c.pem, "listing"), "");
    }
}

} // namespace
