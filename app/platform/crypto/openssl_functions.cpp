#include "openssl_functions.h"

#include "library_functions.h"

#include <QLoggingCategory>

#include <optional>

Q_LOGGING_CATEGORY(lcOpenSsl, "kestrova.openssl")

namespace {

std::optional<OpenSslFunctions> loadOpenSsl()
{
    // Never unloaded: the functions are kept for the life of the process.
    static QLibrary library(QStringLiteral("crypto"), 3);
    if (!library_functions::load(library, lcOpenSsl))
        return std::nullopt;
    const auto resolve = [](const char *name, auto &function) {
        return library_functions::resolve(library, name, function, lcOpenSsl);
    };
    OpenSslFunctions f;
    const bool all = resolve("EVP_CIPHER_CTX_new", f.cipherCtxNew)
        && resolve("EVP_CIPHER_CTX_free", f.cipherCtxFree)
        && resolve("EVP_aes_128_cbc", f.aes128Cbc)
        && resolve("EVP_CipherInit_ex", f.cipherInit)
        && resolve("EVP_CipherUpdate", f.cipherUpdate)
        && resolve("EVP_CipherFinal_ex", f.cipherFinal)
        && resolve("EVP_PKEY_new_raw_public_key", f.pkeyNewRawPublicKey)
        && resolve("EVP_PKEY_free", f.pkeyFree)
        && resolve("EVP_MD_CTX_new", f.mdCtxNew)
        && resolve("EVP_MD_CTX_free", f.mdCtxFree)
        && resolve("EVP_DigestVerifyInit", f.digestVerifyInit)
        && resolve("EVP_DigestVerify", f.digestVerify);
    if (!all)
        return std::nullopt;
    return f;
}

} // namespace

const OpenSslFunctions *openSslFunctions()
{
    static const std::optional<OpenSslFunctions> functions = loadOpenSsl();
    return functions ? &*functions : nullptr;
}
