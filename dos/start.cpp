// Start-up and exit of a .COM program: DOS loads the file at offset 0x100 of a segment that CS,
// DS, ES and SS all name, with SP at the top of what it gave. The entry checks for a 386 in code
// that any 8086 runs (the compiled code uses 32-bit registers), then the rest is C++: the
// memory shared out between heap and stack, the data that starts at zero cleared, the
// coprocessor looked for, constructors, main with the command line's arguments, and exit through
// DOS with main's status.
#include <cstdlib>
#include <cstring>

#include "c_library.h"
#include "wendril/dos/command_line.h"
#include "wendril/dos/files.h"
#include "wendril/dos/format.h"
#include "wendril/dos/heap.h"
#include "wendril/dos/interrupt.h"
#include "wendril/dos/program.h"

extern "C" {
extern std::uint8_t __bss_start[];
extern std::uint8_t __bss_end[];
using Constructor = void (*)();
extern Constructor __init_array_start[];
extern Constructor __init_array_end[];
[[noreturn]] void wendril_dos_start();
}

// The program's main, by its symbol (C++ lets no program call main by name). It may take no
// arguments as well: in C's calling convention the caller removes what it passed, so passing them
// to a main that takes none is harmless.
extern "C" int program_main(int argc, char** argv) asm("main");

namespace wendril::dos {
// Weak: the formatter is told of a missing coprocessor only where the program links it.
[[gnu::weak]] void set_floating_point_available(bool available);
}  // namespace wendril::dos

// FLAGS bits 12-15 are always set on an 8086 and always clear on a 286 in real mode; only a 386
// or later lets a program change them both ways. Then the stack is set up as the i386 calling
// convention has it at a function's entry, 16-byte aligned below a return address: the compiler
// relies on that for the alignment of locals (DOS starts a .COM with SP at 0xFFFE), and would
// address a char array's bytes by OR-ing offsets into an address it believes aligned.
asm(R"(
  .section .text.start, "ax", @progbits
  .code16
  .intel_syntax noprefix
  .globl _start
_start:
  pushf
  pop ax
  mov cx, ax
  and ax, 0x0FFF
  push ax
  popf
  pushf
  pop ax
  and ax, 0xF000
  cmp ax, 0xF000
  je .Lno_386
  mov ax, cx
  or ax, 0xF000
  push ax
  popf
  pushf
  pop ax
  test ax, 0xF000
  jz .Lno_386
  push cx
  popf
  movzx esp, sp
  and esp, 0xFFFFFFF0
  sub esp, 4
  xor ebp, ebp
  cld
  jmp wendril_dos_start
.Lno_386:
  lea dx, [.Lno_386_message]
  mov ah, 0x09
  int 0x21
  mov ax, 0x4C01
  int 0x21
.Lno_386_message:
  .ascii "Wendril needs a 386 or later.\r\n$"
  .att_syntax prefix
  .text
)");

namespace wendril::dos {
namespace {

constexpr std::uint8_t kStackPattern = 0xA5;
// Room left unfilled below the start-up's stack pointer when the reserve is painted: the painting
// call's own frame.
constexpr std::uintptr_t kStartFrame = 256;
constexpr std::uintptr_t kSegmentSize = 0x10000;
constexpr std::uint16_t kPspMemoryTop = 0x02;  // PSP word: the segment just past our memory

// The memory the start-up shared out, kept for stack_peak: the heap's end (the stack reserve's
// start) and the stack's top.
struct MemoryLayout {
  std::uintptr_t heap_end = 0;
  std::uintptr_t stack_top = 0;
};
MemoryLayout layout;

void say(const char* text) { write_handle(kStandardError, text, std::strlen(text)); }

[[noreturn]] void refuse(const char* text) {
  say(text);
  std::exit(1);
}

std::uint8_t dos_major_version() {
  CpuRegs r;
  r.eax = 0x3000;
  interrupt<0x21>(r);
  return static_cast<std::uint8_t>(r.eax & 0xFFU);
}

// Gives back to DOS what lies past the program's 64 KiB, for other programs.
void keep_one_segment() {
  CpuRegs r;
  r.eax = 0x4A00;
  r.ebx = 0x1000;      // paragraphs
  interrupt<0x21>(r);  // ES is the program's segment: the block that starts with its PSP
}

// The stack pointer where it is called: below the caller's locals, whatever their size.
[[gnu::always_inline]] inline std::uintptr_t current_stack() {
  std::uint32_t sp;
  asm volatile("movl %%esp, %0" : "=r"(sp));
  return sp;
}

// A coprocessor answers FNINIT and FNSTSW by storing a status of 0; without one nothing is stored
// (FN forms: no wait for an answer that would never come).
bool has_coprocessor() {
  volatile std::uint16_t status = 0x5A5A;
  asm volatile("fninit\n\tfnstsw %0" : "=m"(status) : : "memory");
  return (status & 0xFFU) == 0;
}

// argv from the command tail (PSP offset 80h: its length, then its characters) and argv[0] from
// the environment; all on the heap, which nothing else has used yet.
char** arguments(int& argc) {
  constexpr std::uint16_t kTailLength = 0x80;
  const std::uint16_t segment = program_segment();
  char tail[128];
  std::size_t length = far_load8(segment, kTailLength);
  if (length > 127) length = 127;
  for (std::size_t i = 0; i < length; ++i) {
    tail[i] =
        static_cast<char>(far_load8(segment, static_cast<std::uint16_t>(kTailLength + 1 + i)));
  }
  char path[128];
  const std::size_t path_length = program_path(path, sizeof path);
  auto* text = static_cast<char*>(std::malloc(length + 1 + path_length + 1));
  if (text == nullptr) refuse("Wendril needs more memory.\r\n");
  std::memcpy(text, path, path_length + 1);
  char* words = text + path_length + 1;
  argc = 1 + split_command_tail(tail, length, words);
  auto** argv =
      static_cast<char**>(std::malloc(static_cast<std::size_t>(argc + 1) * sizeof(char*)));
  if (argv == nullptr) refuse("Wendril needs more memory.\r\n");
  argv[0] = text;
  for (int i = 1; i < argc; ++i) {
    argv[i] = words;
    words += std::strlen(words) + 1;
  }
  argv[argc] = nullptr;
  return argv;
}

}  // namespace

std::size_t stack_peak() {
  const auto* bottom = reinterpret_cast<const std::uint8_t*>(layout.heap_end);
  const auto* top = reinterpret_cast<const std::uint8_t*>(layout.stack_top);
  const std::uint8_t* p = bottom;
  while (p < top && *p == kStackPattern) ++p;
  return static_cast<std::size_t>(top - p);
}

}  // namespace wendril::dos

extern "C" [[noreturn]] void wendril_dos_start() {
  using namespace wendril::dos;
  std::memset(__bss_start, 0, static_cast<std::size_t>(__bss_end - __bss_start));
  const std::uint8_t dos_version = dos_major_version();
  // DOS 1 has no handles and no exit status: leave through the old way.
  if (dos_version < 2) {
    CpuRegs r;
    interrupt<0x20>(r);
  }
  if (dos_version < 3) refuse("Wendril needs DOS 3 or later.\r\n");

  const std::uint16_t segment = program_segment();
  const std::uint16_t memory_top = far_load16(segment, kPspMemoryTop);
  const std::uintptr_t given = static_cast<std::uintptr_t>(memory_top - segment) * 16U;
  if (given >= kSegmentSize) keep_one_segment();
  layout.stack_top = given >= kSegmentSize ? kSegmentSize : given;
  const auto data_end = reinterpret_cast<std::uintptr_t>(__bss_end);
  layout.heap_end = layout.stack_top - kStackReserve;
  if (layout.stack_top < kStackReserve || layout.heap_end < data_end + 1024) {
    refuse("Wendril needs more memory.\r\n");
  }
  std::memset(reinterpret_cast<void*>(layout.heap_end), kStackPattern,
              current_stack() - kStartFrame - layout.heap_end);
  program_heap().reset(reinterpret_cast<void*>(data_end), reinterpret_cast<void*>(layout.heap_end));

  start_timer();
  if (set_floating_point_available != nullptr) set_floating_point_available(has_coprocessor());
  int argc = 0;
  char** argv = arguments(argc);
  for (Constructor* c = __init_array_start; c < __init_array_end; ++c) (*c)();
  std::exit(program_main(argc, argv));
}

extern "C" {

void exit(int status) noexcept {
  wendril::dos::run_exit_functions();
  if (wendril::dos::flush_streams != nullptr) wendril::dos::flush_streams();
  std::_Exit(status);
}

void _Exit(int status) noexcept {
  wendril::dos::dump_display_if_asked();
  wendril::dos::stop_timer();
  wendril::dos::CpuRegs r;
  r.eax = 0x4C00U | static_cast<std::uint32_t>(status & 0xFF);
  wendril::dos::interrupt<0x21>(r);
  __builtin_unreachable();
}

}  // extern "C"
