#pragma once
// TLS for the loopback server: a key and a certificate for 127.0.0.1 made for one test and written
// to a PEM file the client is told to trust, and the stream that serves connections with them.
#include "Tests/Platform/URLLoading/LoopbackServer.h"

#include <csignal>
#include <cstdio>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <string>

class LoopbackTls
{
  public:
    explicit LoopbackTls(std::string certificateFile) : m_CertificateFile(std::move(certificateFile))
    {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        if (key != nullptr && certificate != nullptr && Sign(certificate, key) && Write(certificate))
        {
            m_Context = SSL_CTX_new(TLS_server_method());
            if (m_Context != nullptr &&
                (SSL_CTX_use_certificate(m_Context, certificate) != 1 || SSL_CTX_use_PrivateKey(m_Context, key) != 1))
            {
                SSL_CTX_free(m_Context);
                m_Context = nullptr;
            }
        }
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    ~LoopbackTls() { SSL_CTX_free(m_Context); }
    LoopbackTls(const LoopbackTls&) = delete;
    LoopbackTls& operator=(const LoopbackTls&) = delete;

    bool Ready() const { return m_Context != nullptr; }
    const std::string& CertificateFile() const { return m_CertificateFile; }
    // For LoopbackServer: every accepted connection does the TLS handshake first.
    LoopbackStreamFactory Streams() const
    {
        SSL_CTX* context = m_Context;
        return [context] { return std::unique_ptr<LoopbackStream>(new Stream(context)); };
    }

  private:
    struct Stream : LoopbackStream
    {
        explicit Stream(SSL_CTX* context) : context(context) {}
        bool Open(int socket) override
        {
            // The socket layer writes with write(): a client gone early must not stop the test
            // with SIGPIPE. Blocked on this connection's own thread only.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            ssl = SSL_new(context);
            return ssl != nullptr && SSL_set_fd(ssl, socket) == 1 && SSL_accept(ssl) == 1;
        }
        ssize_t Receive(int, char* buffer, size_t size) override
        {
            return SSL_read(ssl, buffer, static_cast<int>(size));
        }
        ssize_t Send(int, const char* data, size_t size) override
        {
            return SSL_write(ssl, data, static_cast<int>(size));
        }
        void Close(int socket) override
        {
            if (ssl != nullptr)
            {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            close(socket);
        }
        SSL_CTX* context;
        SSL* ssl = nullptr;
    };

    static bool AddExtension(X509* certificate, int nid, const char* value)
    {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        const bool added = extension != nullptr && X509_add_ext(certificate, extension, -1) == 1;
        X509_EXTENSION_free(extension);
        return added;
    }
    // Self-signed, valid for an hour, naming 127.0.0.1 as its address: its own authority.
    static bool Sign(X509* certificate, EVP_PKEY* key)
    {
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate, name);
        return AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE") &&
               AddExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
               AddExtension(certificate, NID_subject_key_identifier, "hash") &&
               AddExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1") &&
               X509_sign(certificate, key, EVP_sha256()) > 0;
    }
    bool Write(X509* certificate) const
    {
        FILE* file = std::fopen(m_CertificateFile.c_str(), "w");
        if (file == nullptr)
            return false;
        const bool written = PEM_write_X509(file, certificate) == 1;
        return std::fclose(file) == 0 && written;
    }

    std::string m_CertificateFile;
    SSL_CTX* m_Context = nullptr;
};
