/*
 * Each call puts a DOS function number in AH and its arguments in the other registers, then raises
 * int 21h. Handles and byte counts come back in AX, but after an error AX holds an error code
 * instead, so the carry flag is tested before AX is used.
 */
#include "wendril/dos/files.h"

#include "wendril/dos/interrupt.h"

namespace wendril::dos {
namespace {

constexpr std::uint32_t kOpenForReading = 0x3D00;  // AL 0: read access, compatibility sharing
constexpr std::uint32_t kCreate = 0x3C00;
constexpr std::uint32_t kClose = 0x3E00;
constexpr std::uint32_t kRead = 0x3F00;
constexpr std::uint32_t kWrite = 0x4000;
constexpr std::uint32_t kDeviceInformation = 0x4400;
constexpr std::uint32_t kIsDevice = 0x0080;  // bit 7 of the device information word

// Offsets in the program's segment, which is DS for every DOS call.
std::uint32_t offset_of(const void* p) {
  // Bits above the low 16 are dropped, so names and buffers must lie in the segment's 64 KiB or
  // DOS would use other memory.
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFU);
}

// CX holds 16 bits: a size of 0x10000 would arrive as 0. A larger request is cut to 0xFFFF, and
// the caller sees a short count.
std::uint32_t clamp_count(std::size_t size) {
  return static_cast<std::uint32_t>(size > 0xFFFFU ? 0xFFFFU : size);
}

}  // namespace

int open_for_reading(const char* name) {
  CpuRegs r;
  r.eax = kOpenForReading;
  r.edx = offset_of(name);
  interrupt<0x21>(r);
  return r.carry() ? -1 : r.ax();
}

int create_file(const char* name) {
  CpuRegs r;
  r.eax = kCreate;
  r.ecx = 0;  // no attributes: an ordinary file
  r.edx = offset_of(name);
  interrupt<0x21>(r);
  return r.carry() ? -1 : r.ax();
}

long read_handle(int handle, void* into, std::size_t size) {
  CpuRegs r;
  r.eax = kRead;
  r.ebx = static_cast<std::uint32_t>(handle);
  r.ecx = clamp_count(size);
  r.edx = offset_of(into);
  interrupt<0x21>(r);
  return r.carry() ? -1 : r.ax();
}

long write_handle(int handle, const void* from, std::size_t size) {
  CpuRegs r;
  r.eax = kWrite;
  r.ebx = static_cast<std::uint32_t>(handle);
  r.ecx = clamp_count(size);
  r.edx = offset_of(from);
  interrupt<0x21>(r);
  return r.carry() ? -1 : r.ax();
}

void close_handle(int handle) {
  CpuRegs r;
  r.eax = kClose;
  r.ebx = static_cast<std::uint32_t>(handle);
  interrupt<0x21>(r);
}

bool is_disk_file(int handle) {
  CpuRegs r;
  r.eax = kDeviceInformation;
  r.ebx = static_cast<std::uint32_t>(handle);
  interrupt<0x21>(r);
  // A failed query also gives false, since EDX then says nothing about the handle.
  return !r.carry() && (r.edx & kIsDevice) == 0;
}

}  // namespace wendril::dos
