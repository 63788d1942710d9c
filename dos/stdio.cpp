// <stdio.h> over DOS handles. A stream has a buffer of its own (from the heap, when first used)
// except standard output and error, which write through at once so that what a program printed
// is there even if it never ends normally. Text streams (the default, as DOS programs have it)
// write a newline as CR LF and read CR LF as a newline, and end at a Ctrl-Z; binary ones ("b")
// take bytes as they are.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c_library.h"
#include "wendril/dos/files.h"
#include "wendril/dos/format.h"

namespace wendril::dos {
namespace {

// A stream's state is one word of these bits. The mode gives kReadable, kWritable, kAppend, kText
// and kOpen, the table below gives kUnbuffered to standard output and error, and kAtEnd and
// kFailed change as the stream is used. kOpen also marks a table slot as taken, so flags of 0 mean
// a free slot.
constexpr unsigned kReadable = 1U << 0;
constexpr unsigned kWritable = 1U << 1;
constexpr unsigned kAppend = 1U << 2;
constexpr unsigned kText = 1U << 3;
constexpr unsigned kAtEnd = 1U << 4;
constexpr unsigned kFailed = 1U << 5;
constexpr unsigned kUnbuffered = 1U << 6;
constexpr unsigned kOpen = 1U << 7;

constexpr std::size_t kBufferSize = 512;
// Three slots are taken from the start, which leaves seven for fopen; with all ten open it fails
// with EMFILE.
constexpr int kStreams = 10;
// Bytes are kept as 0 to 255, so -1 cannot be mistaken for one.
constexpr int kNoByte = -1;
constexpr int kEndOfText = 0x1A;  // Ctrl-Z

// One buffer serves both directions, and `writing` says which meaning its indexes have. Turning
// from reading to writing goes through start_writing, which gives back what was read ahead;
// turning the other way goes through get, which flushes first. Setting `writing` without those
// steps would lose data or the file position.
struct Stream {
  int handle = -1;
  unsigned flags = 0;
  unsigned char* buffer = nullptr;
  // Reading: bytes [begin, end) are still to be read. Writing: [0, end) are still to be written.
  std::size_t begin = 0;
  std::size_t end = 0;
  bool writing = false;
  int pushed_back = kNoByte;
};

Stream streams[kStreams] = {
    {kStandardInput, kOpen | kReadable | kText, nullptr, 0, 0, false, kNoByte},
    {kStandardOutput, kOpen | kWritable | kText | kUnbuffered, nullptr, 0, 0, false, kNoByte},
    {kStandardError, kOpen | kWritable | kText | kUnbuffered, nullptr, 0, 0, false, kNoByte},
};

// A FILE* is the address of a Stream in the table under another type, so only pointers from fopen
// or the three standard ones may come here.
Stream& of(FILE* file) { return *reinterpret_cast<Stream*>(file); }

// Returns false so that a caller can record the failure and leave in one statement.
bool fail(Stream& s) {
  s.flags |= kFailed;
  return false;
}

// DOS may take fewer bytes than asked, so the rest is offered again: of 512 bytes with 200 taken,
// the next call offers 312 from 200 further on. A call that takes nothing ends the loop as a full
// disk, which would otherwise never finish.
bool write_all(Stream& s, const void* bytes, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  while (n > 0) {
    const long written = write_handle(s.handle, p, n);
    if (written < 0) {
      set_errno_from_dos(static_cast<int>(written));
      return fail(s);
    }
    // A full disk writes less than asked.
    if (written == 0) {
      errno = ENOSPC;
      return fail(s);
    }
    p += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

bool flush_writes(Stream& s) {
  if (!s.writing || s.end == 0) return true;
  // Appending must land at the end of the file as it is now, wherever a seek or a read has left
  // the handle.
  if ((s.flags & kAppend) != 0) seek_handle(s.handle, 0, SEEK_END);
  const bool ok = write_all(s, s.buffer, s.end);
  // The buffer counts as empty even when the write failed: the bytes are not tried again, and the
  // failure lives on in kFailed and the return value.
  s.end = 0;
  return ok;
}

// Having no memory is not fatal to a writer, since put_raw then writes straight to the handle; a
// reader cannot go on, and get_raw reports ENOMEM.
bool has_buffer(Stream& s) {
  if (s.buffer != nullptr) return true;
  s.buffer = static_cast<unsigned char*>(std::malloc(kBufferSize));
  return s.buffer != nullptr;
}

// Bytes read ahead but not taken are given back to the file, so that writing goes where the
// reader had got to.
void forget_reads(Stream& s) {
  if (s.writing) return;
  // With 512 bytes read, 100 of them taken and one pushed back, the handle is 412 + 1 = 413 bytes
  // ahead of the reader, and the seek goes back by that much.
  const long ahead = static_cast<long>(s.end - s.begin) + (s.pushed_back != kNoByte ? 1 : 0);
  if (ahead > 0) seek_handle(s.handle, -ahead, SEEK_CUR);
  s.begin = s.end = 0;
  s.pushed_back = kNoByte;
}

bool start_writing(Stream& s) {
  if ((s.flags & kWritable) == 0) {
    errno = EBADF;
    return fail(s);
  }
  if (!s.writing) {
    // This comes before `writing` is set, because forget_reads does nothing on a stream that is
    // already writing.
    forget_reads(s);
    s.writing = true;
    s.end = 0;
  }
  return true;
}

bool put_raw(Stream& s, const char* bytes, std::size_t n) {
  if ((s.flags & kUnbuffered) != 0 || !has_buffer(s)) {
    if ((s.flags & kAppend) != 0) seek_handle(s.handle, 0, SEEK_END);
    return write_all(s, bytes, n);
  }
  while (n > 0) {
    // A full buffer is written only when more bytes arrive, so after exactly 512 bytes everything
    // still waits for the next put, a flush or the close.
    if (s.end == kBufferSize && !flush_writes(s)) return false;
    const std::size_t room = kBufferSize - s.end;
    const std::size_t now = n < room ? n : room;
    std::memcpy(s.buffer + s.end, bytes, now);
    s.end += now;
    bytes += now;
    n -= now;
  }
  return true;
}

// Text goes out in runs between newlines, each newline replaced by CR LF: "a\nb" becomes "a", CR
// LF and "b". On an unbuffered stream each run is a DOS write of its own.
bool put(Stream& s, const char* bytes, std::size_t n) {
  if (!start_writing(s)) return false;
  if ((s.flags & kText) == 0) return put_raw(s, bytes, n);
  std::size_t from = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] != '\n') continue;
    if (!put_raw(s, bytes + from, i - from) || !put_raw(s, "\r\n", 2)) return false;
    from = i + 1;
  }
  return put_raw(s, bytes + from, n - from);
}

// The next byte of the file as it is, or EOF.
int get_raw(Stream& s) {
  if (s.pushed_back != kNoByte) {
    const int c = s.pushed_back;
    s.pushed_back = kNoByte;
    return c;
  }
  // The buffer is refilled only once it is used up. A read of 0 bytes means the end of the file
  // and sets kAtEnd; a negative result is a DOS error and sets kFailed, so feof and ferror can
  // tell the two apart.
  if (s.begin == s.end) {
    if (!has_buffer(s)) {
      errno = ENOMEM;
      fail(s);
      return EOF;
    }
    const long n = read_handle(s.handle, s.buffer, kBufferSize);
    if (n <= 0) {
      if (n < 0) {
        set_errno_from_dos(static_cast<int>(n));
        fail(s);
      } else {
        s.flags |= kAtEnd;
      }
      return EOF;
    }
    s.begin = 0;
    s.end = static_cast<std::size_t>(n);
  }
  return s.buffer[s.begin++];
}

int get(Stream& s) {
  if ((s.flags & kReadable) == 0) {
    errno = EBADF;
    fail(s);
    return EOF;
  }
  // What was written must reach the file before reading goes on from there, and `end` must be
  // cleared because it now bounds unread bytes.
  if (s.writing) {
    if (!flush_writes(s)) return EOF;
    s.writing = false;
    s.begin = s.end = 0;
  }
  // Once a text file has ended it stays ended, or the bytes after a Ctrl-Z would be read as text.
  // Standard input is left out, so reading can go on after a Ctrl-Z there; seeking, ungetc and
  // clearerr lift the mark.
  if ((s.flags & kAtEnd) != 0 && (s.flags & kText) != 0 && s.handle != kStandardInput) {
    return EOF;
  }
  const int c = get_raw(s);
  if ((s.flags & kText) == 0) return c;
  if (c == kEndOfText) {
    s.flags |= kAtEnd;
    return EOF;
  }
  // A CR has to look one byte ahead. If no LF follows, the CR is returned as it is and the other
  // byte waits in the push-back slot, where the next get finds it.
  if (c == '\r') {
    const int next = get_raw(s);
    if (next == '\n') return '\n';
    if (next != EOF) s.pushed_back = next;
  }
  return c;
}

// Only waiting output is flushed. A reading stream keeps its read-ahead, and a closed slot counts
// as success so that flush_streams can go over the whole table.
bool flush(Stream& s) {
  if ((s.flags & kOpen) == 0) return true;
  if (s.writing) return flush_writes(s);
  return true;
}

Stream* free_stream() {
  for (Stream& s : streams) {
    if ((s.flags & kOpen) == 0) return &s;
  }
  return nullptr;
}

// The mode's letters: r, w or a, then any of +, b, t and x.
bool read_mode(const char* mode, unsigned& flags, bool& exclusive) {
  flags = kOpen | kText;
  exclusive = false;
  switch (*mode++) {
    case 'r':
      flags |= kReadable;
      break;
    case 'w':
      flags |= kWritable;
      break;
    case 'a':
      flags |= kWritable | kAppend;
      break;
    default:
      return false;
  }
  for (; *mode != '\0'; ++mode) {
    if (*mode == '+') {
      // The + adds both directions to whatever the first letter gave: "r+" can write too, and "a+"
      // still appends.
      flags |= kReadable | kWritable;
    } else if (*mode == 'b') {
      flags &= ~kText;
    } else if (*mode == 'x') {
      exclusive = true;
    } else if (*mode != 't') {
      return false;
    }
  }
  return true;
}

// w creates (x: a file that must be new), a opens or creates, r opens.
int open_handle(const char* name, char how, unsigned flags, bool exclusive) {
  if (how == 'w') return exclusive ? create_new_file(name) : create_file(name);
  // The access code is 0 for reading, 1 for writing and 2 for both: "r" gives 0, "a" gives 1, "r+"
  // and "a+" give 2.
  const int access = (flags & kReadable) == 0 ? 1 : (flags & kWritable) == 0 ? 0 : 2;
  const int handle = open_file(name, access);
  return how == 'a' && handle == -kFileNotFound ? create_file(name) : handle;
}

struct StreamSink {
  Stream* stream;
  bool ok;
};

void to_stream(void* context, const char* text, std::size_t n) {
  auto* sink = static_cast<StreamSink*>(context);
  // After the first failure the remaining pieces are dropped, so no later part of the text appears
  // after a gap.
  if (sink->ok) sink->ok = put(*sink->stream, text, n);
}

}  // namespace

// The program's exit calls this after the atexit functions, so what they print into buffered
// streams is written too; _Exit does not call it.
void flush_streams() {
  for (Stream& s : streams) flush(s);
}

}  // namespace wendril::dos

using wendril::dos::of;
using wendril::dos::Stream;

extern "C" {

FILE* stdin = reinterpret_cast<FILE*>(&wendril::dos::streams[0]);
FILE* stdout = reinterpret_cast<FILE*>(&wendril::dos::streams[1]);
FILE* stderr = reinterpret_cast<FILE*>(&wendril::dos::streams[2]);

FILE* fopen(const char* __restrict name, const char* __restrict mode) {
  unsigned flags = 0;
  bool exclusive = false;
  if (!wendril::dos::read_mode(mode, flags, exclusive)) {
    errno = EINVAL;
    return nullptr;
  }
  Stream* s = wendril::dos::free_stream();
  if (s == nullptr) {
    errno = EMFILE;
    return nullptr;
  }
  // The slot is claimed only after the file has opened, so a failed open leaves it free.
  const int handle = wendril::dos::open_handle(name, mode[0], flags, exclusive);
  if (handle < 0) {
    wendril::dos::set_errno_from_dos(handle);
    return nullptr;
  }
  *s = Stream{};
  s->handle = handle;
  s->flags = flags;
  return reinterpret_cast<FILE*>(s);
}

// The flush has to come before the handle closes. The buffer is freed and the slot given up even
// if either step fails, so the FILE* must not be used again whatever the result.
int fclose(FILE* file) {
  Stream& s = of(file);
  const bool flushed = wendril::dos::flush(s);
  const bool closed = wendril::dos::close_handle(s.handle) >= 0;
  std::free(s.buffer);
  s = Stream{};
  return flushed && closed ? 0 : EOF;
}

int fflush(FILE* file) {
  if (file == nullptr) {
    wendril::dos::flush_streams();
    return 0;
  }
  return wendril::dos::flush(of(file)) ? 0 : EOF;
}

std::size_t fwrite(const void* __restrict bytes, std::size_t size, std::size_t count,
                   FILE* __restrict file) {
  if (size == 0 || count == 0) return 0;
  const auto* p = static_cast<const char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    // Only items taken whole are counted; on a buffered stream that means taken into the buffer,
    // and a full disk may show only at a later flush or at fclose.
    if (!wendril::dos::put(of(file), p + i * size, size)) return i;
  }
  return count;
}

std::size_t fread(void* __restrict bytes, std::size_t size, std::size_t count,
                  FILE* __restrict file) {
  if (size == 0 || count == 0) return 0;
  auto* p = static_cast<unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < size; ++j) {
      const int c = wendril::dos::get(of(file));
      // An item cut short by the end of the file is not counted, though its first bytes are
      // already stored: 10 bytes read as items of 4 give 2.
      if (c == EOF) return i;
      p[i * size + j] = static_cast<unsigned char>(c);
    }
  }
  return count;
}

int fgetc(FILE* file) { return wendril::dos::get(of(file)); }
int getc(FILE* file) { return fgetc(file); }
int getchar() { return fgetc(stdin); }

int ungetc(int c, FILE* file) {
  Stream& s = of(file);
  // There is one slot, shared with the look-ahead after a lone CR, so a push-back is refused while
  // either use fills it.
  if (c == EOF || s.pushed_back != wendril::dos::kNoByte) return EOF;
  s.pushed_back = static_cast<unsigned char>(c);
  s.flags &= ~wendril::dos::kAtEnd;
  return static_cast<unsigned char>(c);
}

// Stops after a newline, which it keeps, or with size - 1 characters stored, leaving room for the
// NUL. A last line without a newline is still returned; the null comes at the next call.
char* fgets(char* __restrict line, int size, FILE* __restrict file) {
  if (size <= 0) return nullptr;
  int n = 0;
  while (n + 1 < size) {
    const int c = fgetc(file);
    if (c == EOF) break;
    line[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n == 0) return nullptr;
  line[n] = '\0';
  return line;
}

int fputc(int c, FILE* file) {
  const char byte = static_cast<char>(c);
  // The byte is returned as unsigned, so writing 0xFF gives 255 and not EOF.
  return wendril::dos::put(of(file), &byte, 1) ? static_cast<unsigned char>(c) : EOF;
}
int putc(int c, FILE* file) { return fputc(c, file); }
int putchar(int c) { return fputc(c, stdout); }

int fputs(const char* __restrict text, FILE* __restrict file) {
  return wendril::dos::put(of(file), text, std::strlen(text)) ? 0 : EOF;
}

int puts(const char* text) {
  return fputs(text, stdout) == EOF || fputc('\n', stdout) == EOF ? EOF : 0;
}

int fseek(FILE* file, long offset, int origin) {
  Stream& s = of(file);
  if (!wendril::dos::flush(s)) return -1;
  // The handle stands past the unread bytes, so a relative move is corrected by them: with 412
  // unread, moving on by 10 seeks by -402. After writing, the flush has already put the handle
  // where the program believes it is.
  if (origin == SEEK_CUR && !s.writing) {
    offset -= static_cast<long>(s.end - s.begin) + (s.pushed_back != wendril::dos::kNoByte ? 1 : 0);
  }
  s.begin = s.end = 0;
  s.pushed_back = wendril::dos::kNoByte;
  s.writing = false;
  const long at = wendril::dos::seek_handle(s.handle, offset, origin);
  if (at < 0) {
    wendril::dos::set_errno_from_dos(static_cast<int>(at));
    return -1;
  }
  s.flags &= ~wendril::dos::kAtEnd;
  return 0;
}

long ftell(FILE* file) {
  Stream& s = of(file);
  const long at = wendril::dos::seek_handle(s.handle, 0, SEEK_CUR);
  if (at < 0) return wendril::dos::set_errno_from_dos(static_cast<int>(at));
  // The handle's own position leaves out bytes waiting to be written and counts bytes read ahead.
  // With the handle at 512 and 412 bytes unread, the reader is at 100.
  if (s.writing) return at + static_cast<long>(s.end);
  return at - static_cast<long>(s.end - s.begin) - (s.pushed_back != wendril::dos::kNoByte ? 1 : 0);
}

// fseek clears the end mark but not the failure mark, so that is cleared here.
void rewind(FILE* file) {
  fseek(file, 0, SEEK_SET);
  of(file).flags &= ~wendril::dos::kFailed;
}

int feof(FILE* file) { return (of(file).flags & wendril::dos::kAtEnd) != 0; }
int ferror(FILE* file) { return (of(file).flags & wendril::dos::kFailed) != 0; }
void clearerr(FILE* file) { of(file).flags &= ~(wendril::dos::kAtEnd | wendril::dos::kFailed); }

int remove(const char* name) {
  const int r = wendril::dos::delete_file(name);
  return r < 0 ? wendril::dos::set_errno_from_dos(r) : 0;
}

int rename(const char* from, const char* to) {
  const int r = wendril::dos::rename_file(from, to);
  return r < 0 ? wendril::dos::set_errno_from_dos(r) : 0;
}

// format_to hands its text to to_stream piece by piece; the sink remembers whether a piece failed,
// and then the count gives way to -1.
int vfprintf(FILE* __restrict file, const char* __restrict format, va_list args) {
  wendril::dos::StreamSink sink{&of(file), true};
  const int n = wendril::dos::format_to(wendril::dos::to_stream, &sink, format, args);
  return sink.ok ? n : -1;
}

int fprintf(FILE* __restrict file, const char* __restrict format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vfprintf(file, format, args);
  va_end(args);
  return n;
}

int vprintf(const char* __restrict format, va_list args) { return vfprintf(stdout, format, args); }

int printf(const char* __restrict format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vfprintf(stdout, format, args);
  va_end(args);
  return n;
}

}  // extern "C"
