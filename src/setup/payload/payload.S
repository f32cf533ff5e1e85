// The installer's payload, taken into the image as it is: the browser program and the
// licence. Each file gets a start label and its size as a 64-bit word beside it.
#define PAYLOAD_FILE(label, path)       \
  .section .rodata.label, "a";          \
  .balign 64;                           \
  .globl label;                         \
  label:                                \
  .incbin path;                         \
  label##_end:                          \
  .balign 8;                            \
  .globl label##_size;                  \
  label##_size:                         \
  .quad label##_end - label

PAYLOAD_FILE(talvo_payload_program, TALVO_PAYLOAD_PROGRAM)
PAYLOAD_FILE(talvo_payload_license, TALVO_PAYLOAD_LICENSE)

  .section .note.GNU-stack, "", @progbits
