/*
 * Holds filter text in Adblock Plus syntax inside raw string literals, so an engine can be
 * compiled with no list file on disk and no network. builtin_engine passes one, both or neither to
 * Engine::build.
 */
#include "core/filters/builtin_lists.h"

namespace talvo_browser::core::filters {

// A rule such as ||adnxs.com^ covers the host and its subdomains; $third-party spares requests a
// site makes to itself.
const std::string_view kBuiltinAds = R"(! Talvo built-in ad filters
||doubleclick.net^
||googlesyndication.com^
||googleadservices.com^
||adservice.google.com^
||pagead2.googlesyndication.com^
||googletagservices.com^$third-party
||amazon-adsystem.com^
||adnxs.com^
||adsrvr.org^
||criteo.com^
||criteo.net^
||taboola.com^$third-party
||outbrain.com^$third-party
||pubmatic.com^
||rubiconproject.com^
||openx.net^
||casalemedia.com^
||smartadserver.com^
||advertising.com^
||yieldmo.com^
||popads.net^
||propellerads.com^
||adtima.vn^
||adtimaserver.vn^
||admicro.vn^
||eclick.vn^
||vcmedia.vn^$third-party
||ambientplatform.vn^
||adnetwork.vn^
||adskeeper.co.uk^
||mgid.com^$third-party
/pagead/js/adsbygoogle.js
/ads/banner/*$image,third-party
##.adsbygoogle
##ins.adsbygoogle
##[id^="div-gpt-ad"]
##[id^="google_ads_iframe"]
##.ad-banner
##.banner-ads
##.advertisement
##.ads-container
)";

// In ###cookie-banner the first two signs are the hiding marker and the third begins a CSS id
// selector.
const std::string_view kBuiltinCookieBanners = R"(! Talvo built-in cookie-banner filters
##.cc-window
##.cc-banner
##.cookie-banner
##.cookie-consent
##.cookie-notice
##.cookies-banner
##.cookie-bar
##.cky-consent-container
##.cmplz-cookiebanner
##.gdpr-banner
###cookie-banner
###cookie-consent
###cookie-notice
###cookieConsent
###onetrust-banner-sdk
###onetrust-consent-sdk
###CybotCookiebotDialog
###usercentrics-root
##div[id^="sp_message_container_"]
)";

}  // namespace talvo_browser::core::filters
