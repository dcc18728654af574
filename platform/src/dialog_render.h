// Lays an open dialog out in character cells: one cell is 8 dialog units high
// and, as a rule, 4 wide. A dialog whose texts do not fit their controls at 4
// is laid out wider (down to 2 units a cell), as far as the screen allows;
// what still does not fit is cut at its control's edge. The terminal front
// end draws the cells with attributes; the scripted one writes them out as
// plain text. Both therefore show the same layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dialog_window.h"

namespace platform {

// Cell attributes.
inline constexpr std::uint8_t AttrReverse = 0x01;    // the focused control
inline constexpr std::uint8_t AttrUnderline = 0x02;  // a mnemonic letter
inline constexpr std::uint8_t AttrBold = 0x04;       // the default push button
inline constexpr std::uint8_t AttrWhite = 0x08;      // a white filled rectangle
inline constexpr std::uint8_t AttrCaption = 0x10;    // the caption bar

// Line-drawing glyphs stored in a cell's character (text bytes are >= 0x20).
enum Glyph : unsigned char {
  GlyphTopLeft = 1,
  GlyphTopRight,
  GlyphBottomLeft,
  GlyphBottomRight,
  GlyphHorizontal,
  GlyphVertical,
};

struct Cell {
  unsigned char ch = ' ';
  std::uint8_t attr = 0;
};

class Canvas {
 public:
  Canvas(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  const Cell& At(int row, int col) const;

  // Drawing is clipped to the rectangle set by Clip (the whole canvas at
  // first, and again after Unclip). A cell drawn on a white one stays white.
  void Clip(int top, int left, int bottom, int right);
  void Unclip() { Clip(0, 0, height_ - 1, width_ - 1); }
  void Put(int row, int col, unsigned char ch, std::uint8_t attr = 0);
  void Attr(int row, int col, std::uint8_t attr);  // adds attr
  void Text(int row, int col, const std::string& text, std::uint8_t attr = 0);
  void Frame(int top, int left, int bottom, int right, std::uint8_t attr = 0);

  // Plain characters, glyphs as + - |, one line per row without trailing
  // blanks, each ended by a new line.
  std::string PlainText() const;

 private:
  bool Inside(int row, int col) const;
  std::size_t Index(int row, int col) const;
  Cell& CellAt(int row, int col);
  int width_, height_;
  int clipTop_, clipLeft_, clipBottom_, clipRight_;
  std::vector<Cell> cells_;
};

// Where a dialog's cells lie on a screen of maxWidth by maxHeight cells (0:
// no limit). A short screen takes the dialog without the empty rows below
// its lowest control. Fits is false when the screen is too small even so;
// width and height are then what the dialog needs.
struct DialogLayout {
  int sixteenthsPerCell = 64;  // dialog units per column, in sixteenths
  int width = 0;               // cells, the frame included
  int height = 0;
  bool fits = true;
};
DialogLayout LayOutDialog(const DialogWindow& dialog, int maxWidth = 0, int maxHeight = 0);

// The window with its frame, caption bar and controls, laid out for no limit
// or as given.
Canvas RenderDialog(const DialogWindow& dialog);
Canvas RenderDialog(const DialogWindow& dialog, const DialogLayout& layout);

// What a screen of width cells shows instead of a dialog that does not fit:
// lines of at most width characters.
std::vector<std::string> TooSmallNotice(const DialogWindow& dialog, const DialogLayout& layout,
                                        int screenWidth, int screenHeight);

}  // namespace platform
