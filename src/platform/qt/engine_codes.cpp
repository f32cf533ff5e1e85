#include "platform/qt/engine_codes.h"

namespace talvo_browser::platform {

WebErrorStatus web_error_status_from_net_error(int net_error) {
  using S = WebErrorStatus;
  switch (net_error) {
    case -3: return S::OperationCanceled;                      // aborted
    case -7:                                                   // timed out
    case -118: return S::Timeout;                              // connection timed out
    case -21:                                                  // network changed
    case -100:                                                 // connection closed
    case -106: return S::Disconnected;                         // internet disconnected
    case -101: return S::ConnectionReset;
    case -103: return S::ConnectionAborted;
    case -102:                                                 // connection refused
    case -104:                                                 // connection failed
    case -108:                                                 // address invalid
    case -111:                                                 // tunnel connection failed
    case -130: return S::CannotConnect;                        // proxy connection failed
    case -109: return S::ServerUnreachable;                    // address unreachable
    case -105:                                                 // name not resolved
    case -137: return S::HostNameNotResolved;                  // name resolution failed
    case -110: return S::ClientCertificateContainsErrors;      // client certificate needed
    case -200: return S::CertificateCommonNameIsIncorrect;
    case -201: return S::CertificateExpired;                   // date invalid
    case -206: return S::CertificateRevoked;
    case -303:                                                 // invalid redirect
    case -310:                                                 // too many redirects
    case -311: return S::RedirectFailed;                       // unsafe redirect
    case -320:                                                 // invalid response
    case -321:                                                 // invalid chunked encoding
    case -324: return S::ErrorHttpInvalidServerResponse;       // empty response
    case -338: return S::ValidAuthenticationCredentialsRequired;
    case -127:                                                 // proxy auth requested
    case -323: return S::ValidProxyAuthenticationCredentialsRequired;
    case -107:                                                 // TLS protocol error
    case -113: return S::UnexpectedError;                      // TLS version or cipher mismatch
    default: break;
  }
  // The rest of the certificate range, and the pinning failure.
  if ((net_error <= -200 && net_error > -300) || net_error == -150) return S::CertificateIsInvalid;
  return S::Unknown;
}

DownloadInterruptReason download_reason_from_engine(int reason) {
  using R = DownloadInterruptReason;
  switch (reason) {
    case 0: return R::None;
    case 1: return R::FileFailed;
    case 2: return R::FileAccessDenied;
    case 3: return R::FileNoSpace;
    case 5: return R::FileNameTooLong;
    case 6: return R::FileTooLarge;
    case 7: return R::FileMalicious;
    case 10: return R::FileTransientError;
    case 11: return R::FileBlockedByPolicy;
    case 12: return R::FileSecurityCheckFailed;
    case 13: return R::FileTooShort;
    case 14: return R::FileHashMismatch;
    case 20: return R::NetworkFailed;
    case 21: return R::NetworkTimeout;
    case 22: return R::NetworkDisconnected;
    case 23: return R::NetworkServerDown;
    case 24: return R::NetworkInvalidRequest;
    case 30: return R::ServerFailed;
    case 31: return R::ServerNoRange;
    case 33: return R::ServerBadContent;
    case 34: return R::ServerUnauthorized;
    case 35: return R::ServerCertificateProblem;
    case 36: return R::ServerForbidden;
    case 37: return R::NetworkServerDown;  // server unreachable
    // The body ended before the length the server announced: the connection broke off.
    case 38: return R::NetworkFailed;
    case 39: return R::ServerCrossOriginRedirect;
    case 40: return R::UserCanceled;
    case 41: return R::UserShutdown;
    case 50: return R::DownloadProcessCrashed;
    default: return R::FileFailed;
  }
}

}  // namespace talvo_browser::platform
