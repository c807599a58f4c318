/*
 * Finds an installed font by its file name through fontconfig. Each lookup that gets past the name
 * check loads a configuration afresh, lists the files it knows and compares the last part of each
 * path with the name. No match gives an empty optional, while a configuration that cannot be
 * loaded gives an error text.
 */
#include "platform/system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vtn::platform {
namespace {

struct ConfigFree {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetFree {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetFree {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using Config = std::unique_ptr<FcConfig, ConfigFree>;

std::expected<Config, std::string> load_config(const std::filesystem::path& file) {
  if (file.empty()) {
    Config config(FcInitLoadConfigAndFonts());
    if (!config) return std::unexpected(std::string("the system's font configuration cannot be loaded"));
    return config;
  }
  Config config(FcConfigCreate());
  const auto* name = reinterpret_cast<const FcChar8*>(file.c_str());
  // The order matters: FcConfigBuildFonts scans the folders that the parsed file names, so the
  // parse has to come first.
  if (!config || FcConfigParseAndLoad(config.get(), name, FcTrue) != FcTrue || FcConfigBuildFonts(config.get()) != FcTrue) {
    return std::unexpected("the font configuration " + file.string() + " cannot be loaded");
  }
  return config;
}

}  // namespace

std::expected<std::optional<std::filesystem::path>, std::string> FontconfigFonts::find_file(
    std::string_view file_name) const {
  // A name with a folder part or a NUL could only ever match by accident.
  if (file_name.empty() || file_name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return std::optional<std::filesystem::path>{};
  }
  auto config = load_config(config_file_);
  if (!config) return std::unexpected(config.error());

  const std::unique_ptr<FcPattern, PatternFree> any(FcPatternCreate());
  // A pattern without properties matches every font, and the object set limits each result to its
  // file path.
  const std::unique_ptr<FcObjectSet, ObjectSetFree> files(FcObjectSetBuild(FC_FILE, nullptr));
  if (!any || !files) return std::unexpected(std::string("out of memory listing the system's fonts"));
  const std::unique_ptr<FcFontSet, FontSetFree> fonts(FcFontList(config->get(), any.get(), files.get()));
  if (!fonts) return std::optional<std::filesystem::path>{};

  std::vector<std::filesystem::path> found;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
    // The string belongs to the font set, so it is copied into a path that can outlive the set.
    std::filesystem::path path(reinterpret_cast<const char*>(file));
    if (path.filename() == file_name) found.push_back(std::move(path));
  }
  if (found.empty()) return std::optional<std::filesystem::path>{};
  // The same file name may sit in several folders. Taking the smallest path makes the answer
  // independent of the listing order: of /a/x.ttf and /b/x.ttf it gives /a/x.ttf.
  return *std::min_element(found.begin(), found.end());
}

}  // namespace vtn::platform
