#pragma once
// Signatures for tests: what the maker's signing tool would make, with a throwaway key.

#include <string>
#include <string_view>

// Signs with the private key of a PEM file ("-----BEGIN EC PRIVATE KEY-----" SEC1, as
// `openssl ecparam -genkey -noout` writes, and also "-----BEGIN PRIVATE KEY-----" PKCS#8 as
// `openssl genpkey` writes); returns the DER ECDSA signature of SHA-256(message), empty on failure.
// Only unencrypted P-256 keys are used.
std::string SignForTest(const std::string& privateKeyPem, std::string_view message);
