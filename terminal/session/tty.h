// The process-wide hold on the terminal: the saved and raw modes, the byte strings that enter and
// leave the session's screen modes, and the signal handlers that give the terminal back on every
// way out. Everything a signal handler touches lives here, in static storage, and is written with
// async-signal-safe calls only. Internal to the terminal session.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wendril::terminal::tty {

inline constexpr int kInput = 0;   // standard input: the terminal's modes and its keys
inline constexpr int kOutput = 1;  // standard output: the picture

// Writes all of `bytes`: EINTR is retried, a partial write continued, a descriptor that cannot take
// more is waited for with poll (never a busy loop). False when the terminal refuses the bytes for
// good (hung up). Async-signal-safe.
bool write_all(int fd, std::string_view bytes);

enum class BatchWrite : std::uint8_t {
  kWritten,
  kGone,     // the terminal refuses the bytes for good (hung up)
  kHeldOff,  // the terminal is being given back (a signal's handler): nothing was written
};
// Writes one batch of the session's to standard output, from whichever thread presents. A
// signal's handler that gives the terminal back waits (within a bound) for a batch that another
// thread is writing, so that no batch's bytes land inside or after its leave string; a batch that
// has not begun by then is held off until the terminal is taken again.
BatchWrite write_batch(std::string_view bytes);

// Raw input as the session needs it: no echo, no line editing, no signals from keys, no flow
// control, no CR/NL translation, no output processing, 8-bit characters, reads that wait for one
// byte.
[[nodiscard]] termios raw_modes(const termios& saved);

// Takes the terminal: installs the handlers (for every signal whose default ends the process and
// that is not ignored or handled at start, and for stop, continue and resize; faults on a stack
// of their own), sets `raw` and writes `enter`. `leave` is what gives
// the screen modes back, written before `saved` is set again. False (nothing changed) when the
// strings are too long or the modes cannot be set.
bool take(const termios& saved, const termios& raw, std::string_view enter, std::string_view leave);

// Replaces the enter and leave strings (after the terminal has said what it supports), with the
// handlers held off while they change.
void set_strings(std::string_view enter, std::string_view leave);

// Gives the terminal back: writes the leave string, throws away what was typed and not read,
// sets the saved modes, puts the previous signal handlers, terminate handler and signal stack
// back. Idempotent. Every way out (the signal handlers too) goes through the same restore.
void give_back();

[[nodiscard]] bool held();

// Gives the terminal back once it has hung up, before the process exits, and returns once the
// hangup's late signals have come (or a short while has passed): SIGHUP and SIGCONT are held off
// in the calling thread from here on (see tty.cpp).
void give_back_after_hangup();

// Replaces the raw modes (the size notice lets Ctrl-C end the program): set now where the
// session's modes are on the terminal, and again after each stop.
void set_raw(const termios& raw);

// Whether the terminal brackets pastes (mode 2004 on while the session runs). Only then is the
// input followed for the brackets: a paste still arriving when the terminal is given back is
// thrown away to its end marker, however long it takes within a bound, and not only until the
// input pauses.
void watch_paste(bool on);
// Follows the paste brackets in bytes read from the terminal. Async-signal-safe.
void note_input(std::string_view bytes);

// Events that signal handlers post for the session to act on outside them.
inline constexpr unsigned kResized = 1;    // SIGWINCH: the terminal's size may have changed
inline constexpr unsigned kContinued = 2;  // SIGCONT: the modes were taken again; repaint in full

// Takes the posted events (an OR of the bits above), clearing them.
[[nodiscard]] unsigned take_events();

// A descriptor that becomes readable when an event is posted, for poll; -1 when not held.
[[nodiscard]] int wake_fd();
// Empties the wake descriptor (its bytes only wake; the events are in take_events).
void drain_wake();

}  // namespace wendril::terminal::tty
