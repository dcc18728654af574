// The terminal front end: ncurses on the controlling terminal.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "dialog_render.h"
#include "messagebox_dialog.h"
#include "platform/frontend.h"
#include "platform/terminal_signals.h"
#include "platform/visible.h"

namespace platform {
namespace {

// What a signal handler needs to leave the curses screen: the terminal's
// modes before curses changed them and the sequence that ends curses' own
// modes (attributes, keypad, cursor, the alternate screen), worked out
// beforehand because the handler may not call curses.
struct ScreenExit {
  int fd = -1;
  termios modes{};
  bool haveModes = false;
  char sequence[256];
  std::size_t length = 0;
} screenExit;

bool HasCapability(const char* name) {
  const char* text = tigetstr(name);
  return text != nullptr && text != reinterpret_cast<char*>(-1);
}

// The capability's string without its delays ("$<5>"), which are for slow
// terminals of old.
void AppendCapability(const char* name) {
  if (!HasCapability(name)) return;
  for (const char* p = tigetstr(name); *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (screenExit.length < sizeof screenExit.sequence) screenExit.sequence[screenExit.length++] = *p;
  }
}

void PrepareScreenExit() {
  screenExit.length = 0;
  AppendCapability("sgr0");
  AppendCapability("rmkx");
  AppendCapability("cnorm");
  // Without an alternate screen the dialog is wiped instead, as Stop does.
  AppendCapability(HasCapability("rmcup") ? "rmcup" : "clear");
}

void RestoreScreenOnSignal() {
  if (screenExit.fd < 0) return;
  if (screenExit.haveModes) tcsetattr(screenExit.fd, TCSANOW, &screenExit.modes);
  for (std::size_t done = 0; done < screenExit.length;) {
    const ssize_t n = write(screenExit.fd, screenExit.sequence + done, screenExit.length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

// The curses screen on /dev/tty, opened at the first window and kept; it is
// suspended (endwin) whenever no window is open, so that the terminal is the
// shell's again between dialogs.
struct TerminalFrontEnd::Screen {
  std::FILE* tty = nullptr;
  SCREEN* screen = nullptr;
  bool active = false;

  bool Start() {
    // Held before curses starts, so that curses keeps out of these signals.
    if (!active) HoldTerminalRestore(&RestoreScreenOnSignal);
    if (screen == nullptr && !Open()) {
      ReleaseTerminalRestore(&RestoreScreenOnSignal);
      return false;
    }
    set_term(screen);
    active = true;
    return true;
  }

  bool Open() {
    // Texts are Windows-1252; the terminal gets them in its own encoding.
    std::setlocale(LC_CTYPE, "");
    tty = std::fopen("/dev/tty", "r+");
    if (tty == nullptr) return false;
    screenExit.fd = fileno(tty);
    screenExit.haveModes = tcgetattr(screenExit.fd, &screenExit.modes) == 0;
    screen = newterm(nullptr, tty, tty);
    if (screen == nullptr) {
      screenExit.fd = -1;
      std::fclose(tty);
      tty = nullptr;
      return false;
    }
    set_term(screen);
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(50);
    curs_set(0);
    PrepareScreenExit();
    return true;
  }

  void Stop() {
    if (!active) return;
    erase();
    refresh();
    endwin();
    active = false;
    ReleaseTerminalRestore(&RestoreScreenOnSignal);
  }

  ~Screen() {
    Stop();
    if (screen != nullptr) delscreen(screen);
    screenExit.fd = -1;
    if (tty != nullptr) std::fclose(tty);
  }
};

namespace {

// A cell holds one character: a control, C0 or C1, shows as "?".
wchar_t CellCharacter(unsigned ch) {
  const char32_t c = AnsiCharacter(static_cast<unsigned char>(ch));
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return L'?';
  return static_cast<wchar_t>(c);
}

attr_t CellAttributes(const Cell& cell) {
  attr_t attributes = A_NORMAL;
  if (cell.attr & (AttrReverse | AttrWhite | AttrCaption)) attributes |= A_REVERSE;
  if (cell.attr & AttrUnderline) attributes |= A_UNDERLINE;
  if (cell.attr & AttrBold) attributes |= A_BOLD;
  return attributes;
}

void DrawCell(int row, int col, const Cell& cell) {
  chtype line = 0;
  switch (cell.ch) {
    case GlyphTopLeft: line = ACS_ULCORNER; break;
    case GlyphTopRight: line = ACS_URCORNER; break;
    case GlyphBottomLeft: line = ACS_LLCORNER; break;
    case GlyphBottomRight: line = ACS_LRCORNER; break;
    case GlyphHorizontal: line = ACS_HLINE; break;
    case GlyphVertical: line = ACS_VLINE; break;
    default: break;
  }
  if (line != 0) {
    mvaddch(row, col, line | CellAttributes(cell));
    return;
  }
  const wchar_t text[2] = {CellCharacter(cell.ch), L'\0'};
  cchar_t wide;
  setcchar(&wide, text, CellAttributes(cell), 0, nullptr);
  mvadd_wch(row, col, &wide);
}

// Draws the open windows, the topmost last, each laid out for the terminal's
// size; when the topmost does not fit, a notice instead, until the terminal
// grows. Answers whether the topmost is shown.
bool Draw(const std::vector<DialogWindow*>& windows) {
  erase();
  const DialogLayout topmost = LayOutDialog(*windows.back(), COLS, LINES);
  if (!topmost.fits) {
    const std::vector<std::string> notice = TooSmallNotice(*windows.back(), topmost, COLS, LINES);
    for (int row = 0; row < static_cast<int>(notice.size()) && row < LINES; ++row)
      for (int col = 0; col < static_cast<int>(notice[row].size()) && col < COLS; ++col)
        DrawCell(row, col, Cell{static_cast<unsigned char>(notice[row][col]), 0});
    refresh();
    return false;
  }
  for (const DialogWindow* window : windows) {
    const Canvas canvas = RenderDialog(*window, LayOutDialog(*window, COLS, LINES));
    const int top = std::max(0, (LINES - canvas.Height()) / 2);
    const int left = std::max(0, (COLS - canvas.Width()) / 2);
    for (int row = 0; row < canvas.Height() && top + row < LINES; ++row)
      for (int col = 0; col < canvas.Width() && left + col < COLS; ++col)
        DrawCell(top + row, left + col, canvas.At(row, col));
  }
  refresh();
  return true;
}

enum class Read { Key, Redraw, Failed };

Read ReadKey(Key& key) {
  const int ch = getch();
  switch (ch) {
    case ERR: return Read::Failed;
    case '\t': case KEY_DOWN: case KEY_RIGHT: key = {KeyKind::Tab}; return Read::Key;
    case KEY_BTAB: case KEY_UP: case KEY_LEFT: key = {KeyKind::ShiftTab}; return Read::Key;
    case ' ': key = {KeyKind::Space}; return Read::Key;
    case '\r': case '\n': case KEY_ENTER: key = {KeyKind::Enter}; return Read::Key;
    case 'W' - '@': case KEY_F(4): key = {KeyKind::Close}; return Read::Key;
    case 27: {
      // Escape alone, or Alt+letter (sent as Escape and the letter).
      nodelay(stdscr, TRUE);
      const int next = getch();
      nodelay(stdscr, FALSE);
      if (next == ERR) key = {KeyKind::Escape};
      else if (next == KEY_F(4)) key = {KeyKind::Close};
      else if (next > ' ' && next < 0x7F) key = {KeyKind::Letter, static_cast<char>(next)};
      else return Read::Redraw;
      return Read::Key;
    }
    default:
      if (ch > ' ' && ch < 0x7F) {
        key = {KeyKind::Letter, static_cast<char>(ch)};
        return Read::Key;
      }
      return Read::Redraw;  // KEY_RESIZE and keys without a meaning
  }
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(bool quiet) : screen_(std::make_unique<Screen>()), batch_(quiet) {}
TerminalFrontEnd::~TerminalFrontEnd() = default;

bool TerminalFrontEnd::Available() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

int TerminalFrontEnd::ShowMessageBox(const MessageBoxRequest& box) {
  MessageBoxDialog dialog(box);
  return dialog.Run(*this);
}

void TerminalFrontEnd::RunDialog(DialogWindow& dialog) {
  if (!screen_->Start()) return batch_.RunDialog(dialog);
  open_.push_back(&dialog);
  struct Closing {
    TerminalFrontEnd& self;
    ~Closing() {
      self.open_.pop_back();
      if (self.open_.empty()) self.screen_->Stop();
    }
  } closing{*this};

  int failures = 0;
  while (!dialog.Ended()) {
    // Keys typed while the dialog cannot be seen are not taken.
    const bool shown = Draw(open_);
    Key key{KeyKind::Enter};
    const Read read = ReadKey(key);
    if (read == Read::Failed) {
      // The terminal has gone away: answer as if nobody were there.
      if (++failures >= 10) return AnswerUnattended(dialog);
      continue;
    }
    failures = 0;
    if (read == Read::Key && shown) dialog.HandleKey(key);
    // A box shown meanwhile may have moved to another screen.
    screen_->Start();
  }
}

}  // namespace platform
