#pragma once
// A download after it was accepted: its reports, and pause, resume and cancel.

#include <QObject>
#include <QPointer>
#include <QWebEngineDownloadRequest>

#include <memory>

#include "platform/web_view_events.h"

namespace talvo_browser::platform::qt {

class QtDownload final : public Download {
 public:
  QtDownload(QWebEngineDownloadRequest* request, std::shared_ptr<DownloadObserver> observer);
  ~QtDownload() override;

  void pause() override;
  void resume() override;
  void cancel() override;
  DownloadState state() const override;
  DownloadInterruptReason interrupt_reason() const override;
  std::int64_t received_bytes() const override;
  std::int64_t total_bytes() const override;
  std::string path() const override;
  std::optional<std::int64_t> try_received_bytes() const override;

 private:
  void report_state();

  QPointer<QWebEngineDownloadRequest> request_;
  std::shared_ptr<DownloadObserver> observer_;
  std::unique_ptr<QObject> context_;  // ends the connections with the handle
};

}  // namespace talvo_browser::platform::qt
