#pragma once

#include <openssl/evp.h>

// The few libcrypto functions the app calls, resolved from the library the first time one is
// needed rather than linked: libcrypto is megabytes of relocations that the first page, and
// most sessions, never use.
struct OpenSslFunctions {
    decltype(&EVP_CIPHER_CTX_new) cipherCtxNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) cipherCtxFree = nullptr;
    decltype(&EVP_aes_128_cbc) aes128Cbc = nullptr;
    decltype(&EVP_CipherInit_ex) cipherInit = nullptr;
    decltype(&EVP_CipherUpdate) cipherUpdate = nullptr;
    decltype(&EVP_CipherFinal_ex) cipherFinal = nullptr;
    decltype(&EVP_PKEY_new_raw_public_key) pkeyNewRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) pkeyFree = nullptr;
    decltype(&EVP_MD_CTX_new) mdCtxNew = nullptr;
    decltype(&EVP_MD_CTX_free) mdCtxFree = nullptr;
    decltype(&EVP_DigestVerifyInit) digestVerifyInit = nullptr;
    decltype(&EVP_DigestVerify) digestVerify = nullptr;
};

// Null when libcrypto 3 cannot be loaded or lacks one of them; the answer is kept.
// Safe from any thread.
const OpenSslFunctions *openSslFunctions();
