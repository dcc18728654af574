/*
 * Keeps a grid of character cells in one vector, row after row, and draws text and frames into it.
 * Text and Frame write each cell through Put, which drops what falls outside the clip rectangle,
 * so drawing may run past the canvas. At makes no such check and needs a row and column inside the
 * grid. PlainText reads the whole grid, whatever the clip.
 */
#include "dialog_render.h"

#include <algorithm>

namespace platform {

// A negative size counts as 0; the clip then ends at -1 and nothing can be drawn.
Canvas::Canvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      clipTop_(0),
      clipLeft_(0),
      clipBottom_(height_ - 1),
      clipRight_(width_ - 1),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

// The bounds are inclusive and cut to the canvas, so that a cell that passes Inside is also a
// valid index. Each call replaces the last rectangle instead of narrowing it.
void Canvas::Clip(int top, int left, int bottom, int right) {
  clipTop_ = std::max(top, 0);
  clipLeft_ = std::max(left, 0);
  clipBottom_ = std::min(bottom, height_ - 1);
  clipRight_ = std::min(right, width_ - 1);
}

std::size_t Canvas::Index(int row, int col) const {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
         static_cast<std::size_t>(col);
}

const Cell& Canvas::At(int row, int col) const { return cells_[Index(row, col)]; }
Cell& Canvas::CellAt(int row, int col) { return cells_[Index(row, col)]; }

bool Canvas::Inside(int row, int col) const {
  return row >= clipTop_ && row <= clipBottom_ && col >= clipLeft_ && col <= clipRight_;
}

void Canvas::Put(int row, int col, unsigned char ch, std::uint8_t attr) {
  if (!Inside(row, col)) return;
  Cell& cell = CellAt(row, col);
  // The glyph codes 1 to 6 pass, while 7 to 31 become '?'.
  cell.ch = ch < 0x20 && ch > GlyphVertical ? '?' : ch;
  // Apart from white the old attributes are lost, so an underline set by Attr must come after the
  // text.
  cell.attr = static_cast<std::uint8_t>(attr | (cell.attr & AttrWhite));
}

void Canvas::Attr(int row, int col, std::uint8_t attr) {
  if (!Inside(row, col)) return;
  Cell& cell = CellAt(row, col);
  cell.attr = static_cast<std::uint8_t>(cell.attr | attr);
}

void Canvas::Text(int row, int col, const std::string& text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    // Blanked here because Put would draw a text byte of 1 to 6 as a line glyph.
    Put(row, col + static_cast<int>(i), ch < 0x20 ? ' ' : ch, attr);
  }
}

void Canvas::Frame(int top, int left, int bottom, int right, std::uint8_t attr) {
  for (int col = left + 1; col < right; ++col) {
    Put(top, col, GlyphHorizontal, attr);
    Put(bottom, col, GlyphHorizontal, attr);
  }
  for (int row = top + 1; row < bottom; ++row) {
    Put(row, left, GlyphVertical, attr);
    Put(row, right, GlyphVertical, attr);
  }
  // In a frame one row high the bottom corners replace the top ones.
  Put(top, left, GlyphTopLeft, attr);
  Put(top, right, GlyphTopRight, attr);
  Put(bottom, left, GlyphBottomLeft, attr);
  Put(bottom, right, GlyphBottomRight, attr);
}

std::string Canvas::PlainText() const {
  std::string out;
  for (int row = 0; row < height_; ++row) {
    std::string line;
    for (int col = 0; col < width_; ++col) {
      const unsigned char ch = At(row, col).ch;
      switch (ch) {
        case GlyphTopLeft: case GlyphTopRight: case GlyphBottomLeft: case GlyphBottomRight:
          line += '+';
          break;
        case GlyphHorizontal:
          line += '-';
          break;
        case GlyphVertical:
          line += '|';
          break;
        default:
          line += static_cast<char>(ch);
      }
    }
    // On a blank row the search gives npos, and npos + 1 is 0, so the whole row goes.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace platform
