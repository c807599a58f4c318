// A throw-away certificate authority and a server certificate it signed, made fresh for each run.
#pragma once

#include <string>
#include <vector>

namespace vtn::testing {

struct TlsIdentity {
  std::string ca_pem;    // what the client trusts
  std::string cert_pem;  // the server's certificate, signed by the CA
  std::string key_pem;   // the server's private key
};

// `dns_names` go into the server certificate's subjectAltName ("*.example.test" works for
// "a.example.test"). Aborts the test program when OpenSSL fails.
TlsIdentity make_tls_identity(const std::vector<std::string>& dns_names);

}  // namespace vtn::testing
