/*
 * Shows a single, repeatedly overwritten line on standard error. Start sets the name, size and
 * clock that Update measures against, so it comes first; Update limits the rate and passes on to
 * Draw. shown_ is true exactly while ClearLineOnSignal is registered: Draw takes the registration,
 * and Hidden gives it back.
 */
#include "progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/terminal_signals.h"
#include "platform/visible.h"

namespace {

constexpr auto FirstDraw = std::chrono::milliseconds(250);
constexpr auto Redraw = std::chrono::milliseconds(100);

int TerminalWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40) return size.ws_col;
  return 80;
}

}  // namespace

std::string ByteAmount(std::uint64_t bytes, std::uint64_t scale) {
  char text[32];
  // The unit follows scale, not bytes, so both amounts on a line match: 524288 of 3145728 reads
  // "0.5 MiB of 3.0 MiB".
  if (scale < 1024) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else {
    const bool mebi = scale >= 1024 * 1024;
    std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / (mebi ? 1048576.0 : 1024.0),
                  mebi ? "MiB" : "KiB");
  }
  return text;
}

namespace {

// Run by a signal handler while the bar is shown.
void ClearLineOnSignal() {
  static const char clear[] = "\r\033[K";
  // Restricted to write, which may be called in a signal handler; stdio may not.
  if (write(STDERR_FILENO, clear, sizeof clear - 1) < 0) return;
}

// n moved back to the first byte of the UTF-8 character it falls in.
std::size_t CharacterStart(const std::string& text, std::size_t n) {
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

Progress::~Progress() { Hidden(); }

void Progress::Start(const std::string& name, std::uint64_t size) {
  name_ = platform::VisibleText(name);
  size_ = size;
  Hidden();
  start_ = last_ = Clock::now();
}

void Progress::Update(std::uint64_t bytes, long references) {
  if (!enabled_) return;
  const auto now = Clock::now();
  // Calls at 240, 260, 300 and 365 ms draw at 260 and 365 only.
  if (now - start_ < FirstDraw || now - last_ < Redraw) return;
  last_ = now;
  Draw(bytes, references);
}

void Progress::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  Hidden();
}

// Gives up the registration but leaves the text on screen; erasing it is Clear's part.
void Progress::Hidden() {
  if (shown_) platform::ReleaseTerminalRestore(&ClearLineOnSignal);
  shown_ = false;
}

void Progress::Draw(std::uint64_t bytes, long references) {
  const std::string counts = "  " + std::to_string(references) + " refs";
  std::string line;
  if (size_ > 0) {
    // Capped at 1 for a file that grew while being read; otherwise filled could exceed barWidth
    // and the count of dots would go negative.
    const double done = bytes >= size_ ? 1.0 : static_cast<double>(bytes) / static_cast<double>(size_);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(done * 100));
    const std::string tail =
        std::string(" ") + percent + "  " + ByteAmount(bytes, size_) + " of " + ByteAmount(size_, size_) + counts;
    // The name takes at most half of what the numbers leave, the bar the rest.
    const int room = TerminalWidth() - 1 - static_cast<int>(tail.size()) - 3;
    // With 80 columns and a tail of 40, room is 36: a name gets up to 18 bytes, and one of 10
    // leaves a bar of 26. The minimum of 8 keeps nameRoom - 3 from wrapping below zero.
    const std::size_t nameRoom = static_cast<std::size_t>(std::max(8, room / 2));
    std::string name = name_;
    if (name.size() > nameRoom) name = "..." + name.substr(CharacterStart(name, name.size() - (nameRoom - 3)));
    const int barWidth = std::max(10, room - static_cast<int>(name.size()));
    const int filled = static_cast<int>(done * barWidth);
    line = name + " [" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]" + tail;
  } else {
    line = name_ + "  " + ByteAmount(bytes, bytes) + counts;
  }
  // Registered before the line is printed, so a signal arriving in between still clears it.
  if (!shown_) platform::HoldTerminalRestore(&ClearLineOnSignal);
  shown_ = true;
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
}
