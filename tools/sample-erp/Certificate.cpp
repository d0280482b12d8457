// A throw-away self-signed certificate for the TLS listener of tests, made with the OpenSSL library.
#include "sample-erp/SampleErp.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace sampleerp {

namespace {

// Passing the OpenSSL free function as a template argument gives each handle type its own deleter,
// so every exit, including a throw, releases the object.
template <class T, void (*Free)(T *)>
using Owned = std::unique_ptr<T, decltype([](T *p) { Free(p); })>;

void addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject here, which lets extension values be computed
    // from the certificate itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    Owned<X509_EXTENSION, X509_EXTENSION_free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    // X509_add_ext stores a copy, so `ext` still has to be freed here.
    if (!ext || !X509_add_ext(cert, ext.get(), -1))
        throw std::runtime_error("não foi possível montar o certificado de teste");
}

void writePem(const std::string &path, const std::function<int(FILE *)> &write)
{
    // fclose runs only for a non-null handle, so a failed fopen just reaches the throw below.
    std::unique_ptr<FILE, decltype(&fclose)> f(fopen(path.c_str(), "wb"), &fclose);
    if (!f || !write(f.get()))
        throw std::runtime_error("não foi possível gravar " + path);
}

} // namespace

TlsFiles makeSelfSignedCertificate(const std::string &directory)
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    if (!key)
        throw std::runtime_error("não foi possível gerar a chave de teste");
    Owned<X509, X509_free> cert(X509_new());
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from one hour ago, so a peer whose clock runs slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("ERP de exemplo"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    // Copies the finished subject, so both name entries must be added first.
    X509_set_issuer_name(cert.get(), name);
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // "hash" digests the public key, which must already be set.
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    // The signature covers all fields and extensions; later changes would invalidate it.
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        throw std::runtime_error("não foi possível assinar o certificado de teste");

    TlsFiles files{directory + "/sample-erp-cert.pem", directory + "/sample-erp-key.pem"};
    writePem(files.certificate, [&](FILE *f) { return PEM_write_X509(f, cert.get()); });
    // A null cipher writes the key unencrypted.
    writePem(files.key, [&](FILE *f) { return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return files;
}

} // namespace sampleerp
