/*
 * Presents the program and licence bytes linked in under C names as one constant Payload.
 */
#include "setup/payload/payload.h"

#include <array>

#include "install/registration.h"

extern "C" {
extern const unsigned char talvo_payload_program[];
extern const std::uint64_t talvo_payload_program_size;
extern const unsigned char talvo_payload_license[];
extern const std::uint64_t talvo_payload_license_size;
}

namespace talvo_browser::setup {

const Payload& built_payload() {
  // Static, because the Payload's span points into this array and callers keep copies of that
  // span.
  static const std::array<PayloadFile, 2> files{{
      {install::kProgramFileName, {talvo_payload_program, talvo_payload_program_size}},
      {"LICENSE.txt", {talvo_payload_license, talvo_payload_license_size}},
  }};
  static const Payload payload{files, talvo_payload_program_size + talvo_payload_license_size};
  return payload;
}

}  // namespace talvo_browser::setup
