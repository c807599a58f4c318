/*
 * Turns an error kind into the text of its enumerator's name, as a view of a string literal that
 * stays valid for the whole run.
 */
#include "updater/error.h"

namespace vtn::updater {

std::string_view debug_name(UpdateErrc code) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a kind added without a name.
  switch (code) {
    case UpdateErrc::InvalidSetting: return "InvalidSetting";
    case UpdateErrc::InsecureAddress: return "InsecureAddress";
    case UpdateErrc::Network: return "Network";
    case UpdateErrc::HttpStatus: return "HttpStatus";
    case UpdateErrc::TooLarge: return "TooLarge";
    case UpdateErrc::MalformedManifest: return "MalformedManifest";
    case UpdateErrc::NoPlatformEntry: return "NoPlatformEntry";
    case UpdateErrc::BadPublicKey: return "BadPublicKey";
    case UpdateErrc::BadSignature: return "BadSignature";
    case UpdateErrc::KeyMismatch: return "KeyMismatch";
    case UpdateErrc::VerificationFailed: return "VerificationFailed";
    case UpdateErrc::NotAProgram: return "NotAProgram";
    case UpdateErrc::NothingPending: return "NothingPending";
    case UpdateErrc::Busy: return "Busy";
    case UpdateErrc::InstallFailed: return "InstallFailed";
    case UpdateErrc::RestartFailed: return "RestartFailed";
  }
  // Reached only by a value outside the cases above, such as one cast from an integer.
  return "Unknown";
}

}  // namespace vtn::updater
