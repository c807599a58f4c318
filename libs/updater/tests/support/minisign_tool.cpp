/*
 * Drives the minisign command line to make key pairs and signatures, and turns its files into the
 * forms the updater reads. generate() must succeed first; the pair it returns remembers the folder
 * and the secret key's path, which sign() uses later, so the folder has to outlive the pair.
 */
#include "minisign_tool.h"

#include "core-crypto/base64.h"
#include "run_tool.h"

namespace vtn::updater::testing {

std::optional<MinisignKeyPair> MinisignKeyPair::generate(const std::filesystem::path& folder, const std::string& name,
                                                         std::string* error) {
  MinisignKeyPair pair;
  pair.folder_ = folder;
  pair.secret_ = folder / (name + ".key");
  const auto pub = folder / (name + ".pub");
  const ToolRun run = run_tool({"minisign", "-G", "-W", "-p", pub.string(), "-s", pair.secret_.string()});
  if (run.exit_code != 0) {
    if (error) *error = "minisign -G failed (is the minisign package installed?): " + run.output;
    return std::nullopt;
  }
  pair.public_file_ = read_file(pub.string());
  return pair;
}

std::string MinisignKeyPair::public_key_setting() const { return base64_encode(as_bytes(public_file_)); }

std::string MinisignKeyPair::public_key_line() const {
  // Skips the comment line. In a text without a newline, npos + 1 wraps to 0 and the whole text is
  // returned.
  const auto start = public_file_.find('\n') + 1;
  return public_file_.substr(start, public_file_.find('\n', start) - start);
}

std::optional<std::string> MinisignKeyPair::sign(const std::string& content, const std::string& trusted_comment,
                                                 bool legacy) const {
  // The names are fixed, so each call overwrites the files of the one before, also between pairs
  // that share a folder.
  const auto file = folder_ / "to-sign";
  const auto sig = folder_ / "to-sign.minisig";
  write_file(file.string(), content);
  std::vector<std::string> args{"minisign", "-S", "-s", secret_.string(), "-m", file.string(), "-x", sig.string(),
                                "-t", trusted_comment};
  // Position 2 is just after "-S", giving "minisign -S -l -s ...".
  if (legacy) args.insert(args.begin() + 2, "-l");
  if (run_tool(args).exit_code != 0) return std::nullopt;
  return read_file(sig.string());
}

std::string manifest_signature(const std::string& minisig_text) {
  return base64_encode(as_bytes(minisig_text));
}

}  // namespace vtn::updater::testing
