#include "pdf_lock_commands.h"

#include <qpdf/Constants.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>
#include <utility>

namespace vtn {

namespace {

// qpdf reads from the caller's memory without copying it: `bytes` outlives the QPDF.
std::unique_ptr<QPDF> open_with_empty_password(const Bytes& bytes, const char* description) {
  auto doc = std::make_unique<QPDF>();
  doc->setSuppressWarnings(true);
  doc->processMemoryFile(description, reinterpret_cast<const char*>(bytes.data()), bytes.size(), "");
  return doc;
}

RawBytes written(QPDFWriter& writer) {
  writer.setOutputMemory();
  writer.write();
  const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
  const auto* start = buffer->getBuffer();
  return RawBytes{Bytes(start, start + buffer->getSize())};
}

std::string failure_text(const std::exception& e) {
  const auto* qpdf_error = dynamic_cast<const QPDFExc*>(&e);
  if (qpdf_error != nullptr && qpdf_error->getErrorCode() == qpdf_e_password) {
    return std::string(kPdfNeedsPasswordText);
  }
  return e.what();
}

}  // namespace

std::expected<RawBytes, std::string> unlock_pdf(const Bytes& pdf) {
  try {
    auto doc = open_with_empty_password(pdf, "document");
    QPDFWriter writer(*doc);
    writer.setPreserveEncryption(false);
    return written(writer);
  } catch (const std::exception& e) {
    return std::unexpected(failure_text(e));
  }
}

std::expected<RawBytes, std::string> relock_pdf(const Bytes& pdf, const Bytes& original) {
  try {
    auto source = open_with_empty_password(original, "original");
    auto doc = open_with_empty_password(pdf, "document");
    QPDFWriter writer(*doc);
    if (source->isEncrypted()) {
      writer.copyEncryptionParameters(*source);
    } else {
      writer.setPreserveEncryption(false);
    }
    return written(writer);
  } catch (const std::exception& e) {
    return std::unexpected(failure_text(e));
  }
}

}  // namespace vtn
