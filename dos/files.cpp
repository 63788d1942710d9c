/*
 * Wraps the DOS file services of int 21h. The functions load a CpuRegs, run the interrupt and turn
 * the carry flag into a sign: a negative result is a negated DOS error code, anything else a
 * success. Opening or creating a file gives the handle that the other calls take until
 * close_handle. Only is_disk_file hides the error, answering false.
 */
#include "wendril/dos/files.h"

#include "wendril/dos/interrupt.h"

namespace wendril::dos {
namespace {

// The function number sits in AH; the low byte, AL, stays free for an access mode or seek origin.
constexpr std::uint32_t kOpen = 0x3D00;
constexpr std::uint32_t kCreate = 0x3C00;
constexpr std::uint32_t kCreateNew = 0x5B00;
constexpr std::uint32_t kClose = 0x3E00;
constexpr std::uint32_t kRead = 0x3F00;
constexpr std::uint32_t kWrite = 0x4000;
constexpr std::uint32_t kDelete = 0x4100;
constexpr std::uint32_t kSeek = 0x4200;
constexpr std::uint32_t kRename = 0x5600;
constexpr std::uint32_t kDeviceInformation = 0x4400;
constexpr std::uint32_t kIsDevice = 0x0080;  // bit 7 of the device information word

// Offsets in the program's segment, which is DS (and ES) for every DOS call.
std::uint32_t offset_of(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFU);
}

// CX holds 16 bits: a request for 70,000 bytes moves at most 65,535, so callers must go by the
// count returned.
std::uint32_t clamp_count(std::size_t size) {
  return static_cast<std::uint32_t>(size > 0xFFFFU ? 0xFFFFU : size);
}

// AX, or minus the error code in AX when DOS set the carry flag.
int result(const CpuRegs& r) { return r.carry() ? -static_cast<int>(r.ax()) : r.ax(); }

int call_with_name(std::uint32_t function, const char* name, std::uint32_t cx = 0) {
  CpuRegs r;
  r.eax = function;
  r.ecx = cx;
  r.edx = offset_of(name);
  interrupt<0x21>(r);
  return result(r);
}

}  // namespace

int open_file(const char* name, int access) {
  return call_with_name(kOpen | (static_cast<std::uint32_t>(access) & 3U), name);
}

// CX 0: no attributes, an ordinary file.
int create_file(const char* name) { return call_with_name(kCreate, name); }
// Unlike create_file, which empties an existing file, this fails when the name is taken.
int create_new_file(const char* name) { return call_with_name(kCreateNew, name); }

long read_handle(int handle, void* into, std::size_t size) {
  CpuRegs r;
  r.eax = kRead;
  r.ebx = static_cast<std::uint32_t>(handle);
  r.ecx = clamp_count(size);
  r.edx = offset_of(into);
  interrupt<0x21>(r);
  return result(r);
}

// A full disk shows as a count below the one asked for, without an error. A size of 0 cuts or
// extends the file to the current position.
long write_handle(int handle, const void* from, std::size_t size) {
  CpuRegs r;
  r.eax = kWrite;
  r.ebx = static_cast<std::uint32_t>(handle);
  r.ecx = clamp_count(size);
  r.edx = offset_of(from);
  interrupt<0x21>(r);
  return result(r);
}

int close_handle(int handle) {
  CpuRegs r;
  r.eax = kClose;
  r.ebx = static_cast<std::uint32_t>(handle);
  interrupt<0x21>(r);
  return r.carry() ? result(r) : 0;
}

long seek_handle(int handle, long offset, int origin) {
  CpuRegs r;
  r.eax = kSeek | (static_cast<std::uint32_t>(origin) & 3U);
  r.ebx = static_cast<std::uint32_t>(handle);
  // The offset goes in CX:DX: 70,000 (0x11170) becomes CX 1 and DX 0x1170. The new position comes
  // back the same way in DX:AX.
  const auto bits = static_cast<std::uint32_t>(offset);
  r.ecx = bits >> 16;
  r.edx = bits & 0xFFFFU;
  interrupt<0x21>(r);
  if (r.carry()) return result(r);
  return static_cast<long>((r.edx & 0xFFFFU) << 16 | (r.eax & 0xFFFFU));
}

int delete_file(const char* name) {
  const int r = call_with_name(kDelete, name);
  // AX holds nothing useful after a successful delete, so success is made 0.
  return r < 0 ? r : 0;
}

int rename_file(const char* from, const char* to) {
  CpuRegs r;
  r.eax = kRename;
  r.edx = offset_of(from);
  r.edi = offset_of(to);
  interrupt<0x21>(r);
  return r.carry() ? result(r) : 0;
}

bool is_disk_file(int handle) {
  CpuRegs r;
  r.eax = kDeviceInformation;
  r.ebx = static_cast<std::uint32_t>(handle);
  interrupt<0x21>(r);
  return !r.carry() && (r.edx & kIsDevice) == 0;
}

}  // namespace wendril::dos
