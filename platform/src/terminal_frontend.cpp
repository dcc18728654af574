// The terminal front end: ncurses on the controlling terminal.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

#include "dialog_render.h"
#include "messagebox_dialog.h"
#include "platform/frontend.h"

namespace platform {

// The curses screen on /dev/tty, opened at the first window and kept; it is
// suspended (endwin) whenever no window is open, so that the terminal is the
// shell's again between dialogs.
struct TerminalFrontEnd::Screen {
  std::FILE* tty = nullptr;
  SCREEN* screen = nullptr;
  bool active = false;

  bool Start() {
    if (screen == nullptr) {
      // Texts are Windows-1252; the terminal gets them in its own encoding.
      std::setlocale(LC_CTYPE, "");
      tty = std::fopen("/dev/tty", "r+");
      if (tty == nullptr) return false;
      screen = newterm(nullptr, tty, tty);
      if (screen == nullptr) {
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
    }
    set_term(screen);
    active = true;
    return true;
  }

  void Stop() {
    if (!active) return;
    erase();
    refresh();
    endwin();
    active = false;
  }

  ~Screen() {
    Stop();
    if (screen != nullptr) delscreen(screen);
    if (tty != nullptr) std::fclose(tty);
  }
};

namespace {

// Unicode of the Windows-1252 characters 0x80 to 0x9F; the bytes it leaves
// undefined stand for the code point of the same number.
constexpr wchar_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

wchar_t CellCharacter(unsigned ch) {
  if (ch >= 0x80 && ch <= 0x9F) return Cp1252High[ch - 0x80];
  if (ch < 0x20 || ch == 0x7F) return L'?';
  return static_cast<wchar_t>(ch);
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
