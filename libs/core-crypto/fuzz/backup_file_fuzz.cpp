// libFuzzer target for the two readers of stored ciphertext: the passphrase backup file and sealed
// values. Arbitrary bytes must be refused cleanly, and whatever is sealed must open to itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core-crypto/backup.h"
#include "core-crypto/seal.h"

namespace {

constexpr std::string_view kPassphrase = "fuzz passphrase";
constexpr vtn::Key32 kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
// Derivation cost grows with the count a file states; capping it keeps each run short while the
// refused counts (0 and above the maximum) still reach the reader unchanged.
constexpr std::uint32_t kFuzzMaxIterations = 16;

std::uint32_t stated_iterations(const vtn::Bytes& file) {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(file[8 + i]) << (8 * i);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vtn::ByteView input(data, size);
  const vtn::ByteView pass = vtn::as_bytes(kPassphrase);

  vtn::Bytes file(input.begin(), input.end());
  if (file.size() >= vtn::kBackupHeaderLen) {
    const std::uint32_t n = stated_iterations(file);
    if (n > kFuzzMaxIterations && n <= vtn::kBackupMaxIterations) {
      const std::uint32_t capped = n % kFuzzMaxIterations + 1;
      for (std::size_t i = 0; i < 4; ++i) file[8 + i] = static_cast<std::uint8_t>(capped >> (8 * i));
    }
  }
  if (auto opened = vtn::open_with_passphrase(pass, file)) {
    // Only a file that carries a whole tag can authenticate.
    if (file.size() < vtn::kBackupOverhead || opened->size() != file.size() - vtn::kBackupOverhead) std::abort();
  } else if (file.size() < vtn::kBackupHeaderLen + vtn::kNonceLen &&
             opened.error() != vtn::CryptoError::Malformed) {
    std::abort();
  }

  if (auto opened = vtn::open_sealed(kKey, input)) {
    if (size < vtn::kSealOverhead || opened->size() != size - vtn::kSealOverhead) std::abort();
  } else if ((size < vtn::kNonceLen) != (opened.error() == vtn::CryptoError::Malformed)) {
    std::abort();
  }

  // The input as plaintext: both formats give it back byte for byte.
  const vtn::Bytes sealed = vtn::seal(kKey, input);
  if (sealed.size() != size + vtn::kSealOverhead) std::abort();
  const auto unsealed = vtn::open_sealed(kKey, sealed);
  if (!unsealed || !std::ranges::equal(*unsealed, input)) std::abort();
  vtn::Bytes tampered = sealed;
  tampered[size % tampered.size()] ^= 0x01;
  if (auto opened = vtn::open_sealed(kKey, tampered); opened || opened.error() != vtn::CryptoError::Open) std::abort();

  const vtn::Bytes backup = vtn::seal_with_passphrase_iters(pass, input, 1);
  if (backup.size() != size + vtn::kBackupOverhead) std::abort();
  const auto restored = vtn::open_with_passphrase(pass, backup);
  if (!restored || !std::ranges::equal(*restored, input)) std::abort();
  return 0;
}
