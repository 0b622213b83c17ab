#pragma once
// Signatures for tests: what the maker's signing tool would make, with a throwaway key.

#include <string>
#include <string_view>

// Signs with the private key of a PEM file ("-----BEGIN EC PRIVATE KEY-----" SEC1, as
// `openssl ecparam -genkey -noout` writes, and also "-----BEGIN PRIVATE KEY-----" PKCS#8 as
// `openssl genpkey` writes); returns the DER ECDSA signature of SHA-256(message), its s low as
// the client requires, empty on failure. Only unencrypted P-256 keys are used.
std::string SignForTest(const std::string& privateKeyPem, std::string_view message);

// One signature as the platform makes it, SignForTest's argument and results, but s high or low.
std::string SignOnceForTest(const std::string& privateKeyPem, std::string_view message);
