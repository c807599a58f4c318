/*
 * Follows each WebKit download through its signals: the start connects two handlers, the
 * destination step claims an empty file and points WebKit at it, and a failure removes that file
 * if it is still empty. The claimed path travels on the download object itself, so simultaneous
 * downloads do not mix.
 */
#include "downloads.h"

#include <cstdio>
#include <exception>
#include <system_error>

#include "download_name.h"

namespace vtn::frame {
namespace {

constexpr const char* kClaimedPathKey = "vtn-frame-claimed-path";

}  // namespace

std::filesystem::path default_download_folder() {
  if (const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); xdg && *xdg) return xdg;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

DownloadSaver::DownloadSaver(WebKitWebContext* context, DownloadFolder folder)
    : context_(context), folder_(std::move(folder)) {
  // The signals carry this as a bare pointer, so the object has to stay at one address; the
  // destructor disconnects it from the context.
  g_signal_connect(context_, "download-started", G_CALLBACK(on_started), this);
}

DownloadSaver::~DownloadSaver() { g_signal_handlers_disconnect_by_data(context_, this); }

void DownloadSaver::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), self);
}

gboolean DownloadSaver::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* self = static_cast<DownloadSaver*>(data);
  if (webkit_download_get_web_view(download) != self->view_) {
    webkit_download_cancel(download);
    // TRUE tells WebKit that the destination was dealt with here, so its default handler does not
    // choose one.
    return TRUE;
  }
  std::filesystem::path folder;
  // The handler is called from C code, which an exception must not cross. After a throw the folder
  // stays empty, and the download is refused below.
  try {
    folder = self->folder_ ? self->folder_() : default_download_folder();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[frame] download folder: %s\n", e.what());
  }
  std::expected<std::filesystem::path, std::string> claimed = std::unexpected("no download folder");
  if (!folder.empty()) claimed = claim_free_file(folder, safe_download_name(suggested ? suggested : ""));
  if (!claimed) {
    std::fprintf(stderr, "[frame] download refused: %s\n", claimed.error().c_str());
    webkit_download_cancel(download);
    return TRUE;
  }
  // The empty file holds the name against other downloads; WebKit writes over it.
  g_object_set_data_full(G_OBJECT(download), kClaimedPathKey, g_strdup(claimed->c_str()), g_free);
  gchar* uri = g_filename_to_uri(claimed->c_str(), nullptr, nullptr);
  // Needed because the claimed file already exists, and WebKit would otherwise fail the download.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

// A failed or cancelled download leaves no empty placeholder behind.
void DownloadSaver::on_failed(WebKitDownload* download, GError*, gpointer) {
  const auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), kClaimedPathKey));
  // No path is set when the download was cancelled before a name was claimed.
  if (!path) return;
  std::error_code ec;
  // A file that already received bytes is kept; if its size cannot be read, file_size does not
  // return 0, and it stays too.
  if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0) {
    std::filesystem::remove(path, ec);
  }
}

}  // namespace vtn::frame
