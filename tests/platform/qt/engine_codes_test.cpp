// The engine's network errors and download interrupt reasons, read into the core's numbers.
#include "platform/qt/engine_codes.h"

#include <gtest/gtest.h>

namespace talvo_browser::platform {
namespace {

// Different inputs may share a status: -202 and -213 are both an invalid certificate. 0 and the
// unlisted -999 give Unknown, while -107 gives UnexpectedError.
TEST(EngineCodes, NetworkErrorsBecomeWebErrorStatuses) {
  struct Case {
    int net_error;
    WebErrorStatus status;
  };
  using S = WebErrorStatus;
  for (auto c : {Case{0, S::Unknown}, Case{-3, S::OperationCanceled}, Case{-118, S::Timeout},
                 Case{-102, S::CannotConnect}, Case{-109, S::ServerUnreachable},
                 Case{-105, S::HostNameNotResolved}, Case{-101, S::ConnectionReset},
                 Case{-200, S::CertificateCommonNameIsIncorrect}, Case{-201, S::CertificateExpired},
                 Case{-206, S::CertificateRevoked}, Case{-202, S::CertificateIsInvalid},
                 Case{-213, S::CertificateIsInvalid}, Case{-310, S::RedirectFailed},
                 Case{-324, S::ErrorHttpInvalidServerResponse}, Case{-107, S::UnexpectedError},
                 Case{-999, S::Unknown}}) {
    // The code is printed on failure because all rows share this one check.
    EXPECT_EQ(web_error_status_from_net_error(c.net_error), c.status) << c.net_error;
  }
}

TEST(EngineCodes, DownloadReasonsKeepCancelAndFailApart) {
  using R = DownloadInterruptReason;
  EXPECT_EQ(download_reason_from_engine(0), R::None);
  // The engine's 40 becomes the core's 26, so a cast in place of the lookup would give a wrong
  // reason.
  EXPECT_EQ(download_reason_from_engine(40), R::UserCanceled);
  // The numbers themselves are pinned, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(R::UserCanceled), 26);
  EXPECT_EQ(static_cast<int>(R::UserPaused), 28);
  // 20 and 38 come out as the same reason, so the engine's exact number cannot be recovered from
  // it.
  EXPECT_EQ(download_reason_from_engine(20), R::NetworkFailed);
  EXPECT_EQ(download_reason_from_engine(38), R::NetworkFailed);  // a body cut short
  EXPECT_EQ(download_reason_from_engine(3), R::FileNoSpace);
  EXPECT_EQ(download_reason_from_engine(77), R::FileFailed);  // unknown: a failure, never a cancel
}

}  // namespace
}  // namespace talvo_browser::platform
