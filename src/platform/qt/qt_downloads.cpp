/*
 * Wraps one download request of the engine, passing its signals on to an observer and translating
 * its state into the core's terms. Progress signals send both byte counts; state and pause signals
 * send state, reason and path together, read afresh from the request. The commands and queries
 * test request_ first: without it commands do nothing and queries return fixed answers.
 */
#include "platform/qt/qt_downloads.h"

#include <QDir>

#include "platform/qt/engine_codes.h"

namespace talvo_browser::platform::qt {

// context_ is the receiver of the connections, so they end when it is destroyed and the lambdas
// cannot run with a dangling `this`.
QtDownload::QtDownload(QWebEngineDownloadRequest* request, std::shared_ptr<DownloadObserver> observer)
    : request_(request), observer_(std::move(observer)), context_(std::make_unique<QObject>()) {
  // The handlers use observer_ unchecked, which holds because nothing is connected without one.
  if (!observer_) return;
  auto progress = [this] { observer_->on_progress(received_bytes(), total_bytes()); };
  QObject::connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, context_.get(), progress);
  QObject::connect(request, &QWebEngineDownloadRequest::totalBytesChanged, context_.get(), progress);
  QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, context_.get(), [this] { report_state(); });
  QObject::connect(request, &QWebEngineDownloadRequest::isPausedChanged, context_.get(), [this] { report_state(); });
}

QtDownload::~QtDownload() = default;

void QtDownload::report_state() { observer_->on_state_changed(state(), interrupt_reason(), path()); }

void QtDownload::pause() {
  if (request_) request_->pause();
}

void QtDownload::resume() {
  if (request_) request_->resume();
}

void QtDownload::cancel() {
  if (request_) request_->cancel();
}

DownloadState QtDownload::state() const {
  if (!request_) return DownloadState::Interrupted;
  switch (request_->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted: return DownloadState::Completed;
    case QWebEngineDownloadRequest::DownloadCancelled:
    case QWebEngineDownloadRequest::DownloadInterrupted: return DownloadState::Interrupted;
    // A paused download counts as Interrupted; interrupt_reason() then says UserPaused, which
    // tells it from a failure. The two methods must stay in step.
    default: return request_->isPaused() ? DownloadState::Interrupted : DownloadState::InProgress;
  }
}

DownloadInterruptReason QtDownload::interrupt_reason() const {
  // Pairs with the Interrupted that state() gives for a missing request.
  if (!request_) return DownloadInterruptReason::DownloadProcessCrashed;
  switch (request_->state()) {
    case QWebEngineDownloadRequest::DownloadCancelled: return DownloadInterruptReason::UserCanceled;
    case QWebEngineDownloadRequest::DownloadInterrupted:
      return download_reason_from_engine(static_cast<int>(request_->interruptReason()));
    case QWebEngineDownloadRequest::DownloadCompleted: return DownloadInterruptReason::None;
    default: return request_->isPaused() ? DownloadInterruptReason::UserPaused : DownloadInterruptReason::None;
  }
}

std::int64_t QtDownload::received_bytes() const { return request_ ? request_->receivedBytes() : 0; }
// Unlike received_bytes(), this tells a missing request (nothing) from one that has received 0
// bytes.
std::optional<std::int64_t> QtDownload::try_received_bytes() const {
  if (!request_) return std::nullopt;
  return request_->receivedBytes();
}

// Qt also uses -1 for a total that is not known.
std::int64_t QtDownload::total_bytes() const { return request_ ? request_->totalBytes() : -1; }

std::string QtDownload::path() const {
  if (!request_) return {};
  return QDir(request_->downloadDirectory()).filePath(request_->downloadFileName()).toStdString();
}

}  // namespace talvo_browser::platform::qt
