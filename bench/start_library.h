// A fresh machine and library for a benchmark, with direct output so that every cell shown is one
// counted store.
#pragma once

#include "wendril/adapter.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"
#include "wendril/screen.h"

namespace wendril::bench {

inline void start_library() {
  pc::install_headless(3);
  COLS = 80;
  LINES = 25;
  input_mode = 0;
  pending_key = 0;
  initscr();
  vid_select(1);
  wrefresh(stdscr);
}

}  // namespace wendril::bench
