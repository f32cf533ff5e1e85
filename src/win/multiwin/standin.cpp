#include "win/multiwin/standin.h"

namespace talvo_browser::win::multiwin {}  // namespace talvo_browser::win::multiwin
