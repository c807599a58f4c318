/*
 * Runs a small HTTPS server with a certificate made in memory, and counts failed handshakes and
 * requests that got through. The constructor builds key, certificate and context before it opens
 * the socket, then starts one thread that handles connections in turn. The counters and the stop
 * flag are atomic because the test reads or sets them while that thread runs.
 */
#include "tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

namespace vtn::updater::testing {

// Owns the OpenSSL objects. The free functions accept null, so a constructor that gave up halfway
// is cleaned up as well.
struct SelfSignedTlsServer::Tls {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  SSL_CTX* ctx = nullptr;
  ~Tls() {
    SSL_CTX_free(ctx);
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

namespace {

// Version value 2 means X.509 v3. The certificate is valid from now for 3600 seconds, and it is
// self-signed because the issuer is its own subject name and the signing key is its own. On
// failure the caller still owns whatever was stored in key and cert.
bool make_certificate(EVP_PKEY*& key, X509*& cert) {
  key = EVP_EC_gen("P-256");
  cert = X509_new();
  if (!key || !cert) return false;
  X509_NAME* name = X509_get_subject_name(cert);
  return X509_set_version(cert, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(cert), 1) == 1 &&
         X509_gmtime_adj(X509_getm_notBefore(cert), 0) != nullptr &&
         X509_gmtime_adj(X509_getm_notAfter(cert), 3600) != nullptr && X509_set_pubkey(cert, key) == 1 &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                    -1, 0) == 1 &&
         X509_set_issuer_name(cert, name) == 1 && X509_sign(cert, key, EVP_sha256()) > 0;
}

}  // namespace

SelfSignedTlsServer::SelfSignedTlsServer() : tls_(new Tls) {
  if (!make_certificate(tls_->key, tls_->cert)) return;
  tls_->ctx = SSL_CTX_new(TLS_server_method());
  if (!tls_->ctx || SSL_CTX_use_certificate(tls_->ctx, tls_->cert) != 1 ||
      SSL_CTX_use_PrivateKey(tls_->ctx, tls_->key) != 1) {
    // port_ is still 0 here, so listening() answers false.
    return;
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return;
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

SelfSignedTlsServer::~SelfSignedTlsServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
  // Comes after the join because serve() uses the context until it ends.
  delete tls_;
}

void SelfSignedTlsServer::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    timeval limit{5, 0};  // a client that stalls cannot hold the server
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(tls_->ctx);
    // A client that rejects the certificate breaks off during SSL_accept and counts as a failed
    // handshake. requests_served_ grows only once decrypted request bytes have arrived.
    if (ssl && SSL_set_fd(ssl, client) == 1 && SSL_accept(ssl) == 1) {
      char buffer[2048];
      if (SSL_read(ssl, buffer, sizeof buffer) > 0) {
        ++requests_served_;
        constexpr std::string_view answer =
            "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}";
        SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
      }
      SSL_shutdown(ssl);
    } else {
      ++handshakes_failed_;
    }
    // SSL_set_fd leaves the descriptor with the caller, so it is closed separately.
    SSL_free(ssl);
    ::close(client);
  }
}

}  // namespace vtn::updater::testing
