/*
 * Wraps an OpenSSL X509 in a value type that loads from DER, PEM or a native pointer and reads out
 * names, key and thumbprint. FromBytes picks the format, and FromPem unpacks the text and hands
 * its bytes to FromDer, so both share the same strict checks. Copies of a certificate share one
 * X509 through a shared_ptr. The thumbprint is taken from ToDer's output, which FromDer has
 * compared with the input.
 */
#include "plat/security/X509Certificate.h"

#include <algorithm>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "plat/Exception.h"

namespace plat::security {
namespace {

constexpr std::string_view kPemMarker = "-----BEGIN CERTIFICATE-----";

// Takes over one reference, which X509_free gives back when the last shared_ptr goes.
std::shared_ptr<X509> Own(X509* certificate) {
    return std::shared_ptr<X509>(certificate, X509_free);
}

// Prints a name in RFC 2253 form, where the last component of the encoded name comes first. A
// failure gives an empty string, just as an empty name does.
std::string NameText(const X509_NAME* name) {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    if (!out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253) < 0) {
        return {};
    }
    char* data = nullptr;
    // data points into the BIO's own memory, so the text is copied before out is destroyed.
    const long length = BIO_get_mem_data(out.get(), &data);
    return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

X509Certificate X509Certificate::FromDer(std::span<const std::uint8_t> der) {
    const unsigned char* cursor = der.data();
    X509* parsed = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
    if (parsed == nullptr) {
        throw ArgumentException("The data is not a DER-encoded X.509 certificate.");
    }
    auto owned = Own(parsed);
    // d2i_X509 moves cursor past what it parsed, so a cursor short of the end means trailing
    // bytes.
    if (cursor != der.data() + der.size()) {
        throw ArgumentException("The DER-encoded certificate is followed by other data.");
    }
    X509Certificate certificate(std::move(owned));
    // OpenSSL reads some BER forms it writes back differently (a constructed empty parameter
    // comes back as an end-of-contents it then refuses). Such a certificate's own DER would not
    // load again, and its thumbprint would not be the digest of the bytes it came as.
    const auto canonical = certificate.ToDer();
    if (!std::equal(canonical.begin(), canonical.end(), der.begin(), der.end())) {
        throw ArgumentException("The data is not a DER-encoded X.509 certificate.");
    }
    return certificate;
}

X509Certificate X509Certificate::FromPem(std::string_view pem) {
    // The BIO reads pem in place without copying it.
    std::unique_ptr<BIO, decltype(&BIO_free)> in(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    unsigned char* body = nullptr;
    long length = 0;
    // Blocks of other types are skipped, such as a private key ahead of the certificate. Of
    // several certificates the first is taken.
    if (!in || PEM_bytes_read_bio(&body, &length, nullptr, PEM_STRING_X509, in.get(), nullptr,
                                  nullptr) != 1) {
        throw ArgumentException("The text holds no PEM-encoded X.509 certificate.");
    }
    // Owned before FromDer is called, so the buffer is freed when that throws.
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(
        body, [](unsigned char* bytes) { OPENSSL_free(bytes); });
    return FromDer(std::span<const std::uint8_t>(body, static_cast<std::size_t>(length)));
}

X509Certificate X509Certificate::FromBytes(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Searched for anywhere, not just at the start, because PEM files may carry text before the
    // marker.
    if (text.find(kPemMarker) != std::string_view::npos) {
        return FromPem(text);
    }
    return FromDer(bytes);
}

X509Certificate X509Certificate::FromNative(X509* certificate) {
    if (certificate == nullptr) {
        throw ArgumentNullException("certificate");
    }
    // The caller keeps its own reference; the one added here is what Own later releases.
    X509_up_ref(certificate);
    return X509Certificate(Own(certificate));
}

std::vector<std::uint8_t> X509Certificate::ToDer() const {
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, so it has to be freed with
    // OPENSSL_free after the copy.
    const int length = i2d_X509(certificate_.get(), &der);
    if (length <= 0) {
        throw InvalidOperationException("The certificate cannot be encoded.");
    }
    std::vector<std::uint8_t> bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

// SHA-1 over the whole DER encoding as uppercase hex: 20 bytes give 40 characters.
std::string X509Certificate::Thumbprint() const {
    const auto der = ToDer();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(der.data(), der.size(), digest, &length, EVP_sha1(), nullptr) != 1) {
        throw InvalidOperationException("The certificate's thumbprint cannot be computed.");
    }
    return ToHex(std::span(digest, length));
}

// Returns the contents of the key's bit string without the algorithm identifier that stands beside
// it in the certificate. The pointers used here are borrowed from the certificate, so the bytes
// are copied out.
std::vector<std::uint8_t> X509Certificate::PublicKey() const {
    const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(certificate_.get());
    if (key == nullptr) {
        return {};
    }
    const unsigned char* data = ASN1_STRING_get0_data(key);
    return std::vector<std::uint8_t>(data, data + ASN1_STRING_length(key));
}

std::string X509Certificate::Subject() const {
    return NameText(X509_get_subject_name(certificate_.get()));
}

std::string X509Certificate::Issuer() const {
    return NameText(X509_get_issuer_name(certificate_.get()));
}

bool operator==(const X509Certificate& a, const X509Certificate& b) {
    // X509_cmp returns 0 for equal certificates, so two separately loaded copies of one
    // certificate compare equal.
    return X509_cmp(a.Native(), b.Native()) == 0;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // High half first: 0xAF gives digit 10, 'A', then digit 15, 'F'.
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}

}  // namespace plat::security
