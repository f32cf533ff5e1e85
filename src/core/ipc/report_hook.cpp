#include "core/ipc/report_hook.h"

namespace talvo_browser::core::ipc {

// Kept on one line so that it can follow the start script's first statement as it is.
// The counter lives in the closure: a page cannot reset it, and a new document gets a new one.
std::string_view ui_error_hook_script() {
  return ";window.__talvoReport=(function(){var left=8;return function(text){if(left<=0)return;left--;"
         "try{var m=String(text);if(m.length>900){var c=m.charCodeAt(899);"
         "m=m.slice(0,c>=0xD800&&c<=0xDBFF?899:900);}"
         "window.ipc.postMessage(JSON.stringify({cmd:'uiError',message:m}));}catch(_){}};})();"
         "window.addEventListener('error',function(e){try{"
         "var f=String(e.filename||'').split(/[?#]/)[0].split('/').pop();"
         "window.__talvoReport((e.message||'error')+' @ '+f+':'+e.lineno+':'+e.colno);}catch(_){}});"
         "window.addEventListener('unhandledrejection',function(e){try{var r=e.reason;"
         "window.__talvoReport('promise: '+(r&&(r.stack||r.message)||r));}catch(_){}});";
}

}  // namespace talvo_browser::core::ipc
