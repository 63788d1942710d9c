#include "wendril/headless_host.h"

#include <algorithm>
#include <memory>

namespace wendril::pc {

void HeadlessHost::service_keyboard(KeyBuffer& buffer, bool block) {
  ++queries_;
  if (block && buffer.empty()) {
    if (script_.empty()) throw ScriptExhausted();
    clock_ = std::max(clock_, script_.front().after_query);
  }
  while (!script_.empty() && !buffer.full() && script_.front().after_query <= clock_) {
    buffer.push(script_.front().word);
    script_.pop_front();
  }
  ++clock_;
}

void HeadlessHost::discard_typeahead() {
  while (!script_.empty() && script_.front().after_query < clock_) script_.pop_front();
}

HeadlessHost& install_headless(std::uint8_t mode) {
  auto headless = std::make_unique<HeadlessHost>();
  HeadlessHost& installed = *headless;
  install_host(std::move(headless));
  power_on(mode);
  return installed;
}

}  // namespace wendril::pc
