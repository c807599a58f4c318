// PDFs encrypted with an empty user password (owner restrictions only): every reader opens them without
// asking. qpdf takes the encryption off so the interface can fill the document, and puts the original's
// own encryption back on the filled copy, so its owner password and permissions stay as they were.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core-crypto/bytes.h"
#include "raw_bytes.h"

namespace vtn {

// The rejection of unlock_pdf for a document that the empty password does not open. The interface
// tells it apart from a damaged file by this exact text.
inline constexpr std::string_view kPdfNeedsPasswordText = "the PDF needs a password to open";

// The document without its encryption, opened with the empty password (an unencrypted document comes
// back rewritten, unencrypted). Rejects with kPdfNeedsPasswordText when a password is needed, else with
// qpdf's text for a document it cannot read.
std::expected<RawBytes, std::string> unlock_pdf(const Bytes& pdf);

// `pdf` encrypted exactly as `original` is: the same method, keys, owner password and permissions.
// An unencrypted `original` gives `pdf` rewritten, unencrypted.
std::expected<RawBytes, std::string> relock_pdf(const Bytes& pdf, const Bytes& original);

}  // namespace vtn
