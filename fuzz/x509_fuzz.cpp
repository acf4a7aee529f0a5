// A certificate a peer or a file presents, DER or PEM, through every reading member; a
// certificate that loads must load again from its own DER to an equal one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "FuzzSupport.h"
#include "plat/security/X509Certificate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using plat::security::X509Certificate;
    std::optional<X509Certificate> certificate;
    try {
        certificate = X509Certificate::FromBytes(Fuzz::ByteSpan(data, size));
    } catch (const plat::ArgumentException&) {
        return 0;
    }
    (void)certificate->Thumbprint();
    (void)certificate->Subject();
    (void)certificate->Issuer();
    try {
        (void)certificate->PublicKey();
    } catch (const plat::Exception&) {
    }
    if (!(X509Certificate::FromDer(certificate->ToDer()) == *certificate)) {
        std::abort();
    }
    return 0;
}
