#include "openssl_functions.h"

#include <QLibrary>
#include <QLoggingCategory>

#include <optional>

Q_LOGGING_CATEGORY(lcOpenSsl, "kestrova.openssl")

namespace {

template<typename Function>
bool resolveInto(QLibrary &library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        qCWarning(lcOpenSsl) << "libcrypto has no" << name;
    return function != nullptr;
}

std::optional<OpenSslFunctions> loadOpenSsl()
{
    // Never unloaded: the functions are kept for the life of the process.
    static QLibrary library(QStringLiteral("crypto"), 3);
    if (!library.load()) {
        qCWarning(lcOpenSsl).noquote() << "libcrypto cannot be loaded:" << library.errorString();
        return std::nullopt;
    }
    OpenSslFunctions f;
    const bool all = resolveInto(library, "EVP_CIPHER_CTX_new", f.cipherCtxNew)
        && resolveInto(library, "EVP_CIPHER_CTX_free", f.cipherCtxFree)
        && resolveInto(library, "EVP_aes_128_cbc", f.aes128Cbc)
        && resolveInto(library, "EVP_CipherInit_ex", f.cipherInit)
        && resolveInto(library, "EVP_CipherUpdate", f.cipherUpdate)
        && resolveInto(library, "EVP_CipherFinal_ex", f.cipherFinal)
        && resolveInto(library, "EVP_PKEY_new_raw_public_key", f.pkeyNewRawPublicKey)
        && resolveInto(library, "EVP_PKEY_free", f.pkeyFree)
        && resolveInto(library, "EVP_MD_CTX_new", f.mdCtxNew)
        && resolveInto(library, "EVP_MD_CTX_free", f.mdCtxFree)
        && resolveInto(library, "EVP_DigestVerifyInit", f.digestVerifyInit)
        && resolveInto(library, "EVP_DigestVerify", f.digestVerify);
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
