// Saves downloads the page starts (<a download>, blob URLs) into the download folder under a free name.
// Window thread only.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "download_name.h"
#include "frame/config.h"

namespace vtn::frame {

// The XDG Download folder, else ~/Downloads.
std::filesystem::path default_download_folder();

class DownloadSaver {
 public:
  DownloadSaver(WebKitWebContext* context, DownloadFolder folder);
  ~DownloadSaver();
  DownloadSaver(const DownloadSaver&) = delete;
  DownloadSaver& operator=(const DownloadSaver&) = delete;

  // Downloads of other views are cancelled.
  void set_view(WebKitWebView* view) { view_ = view; }

 private:
  static void on_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);

  WebKitWebContext* context_;
  WebKitWebView* view_ = nullptr;
  DownloadFolder folder_;
};

}  // namespace vtn::frame
