// Lays an open dialog out in character cells: one cell is 4 dialog units wide
// and 8 high. The terminal front end draws the cells with attributes; the
// scripted one writes them out as plain text. Both therefore show the same
// layout.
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
  // first). A cell drawn on a white one stays white.
  void Clip(int top, int left, int bottom, int right);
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

// The window with its frame, caption bar and controls.
Canvas RenderDialog(const DialogWindow& dialog);

}  // namespace platform
