#include <algorithm>

#include "dialog_render.h"

namespace platform {
namespace {

// Horizontal scales in sixteenths of a dialog unit per cell: 4 units a cell
// as a rule, 2 at the widest.
constexpr int StandardScale = 64;
constexpr int WidestScale = 32;
constexpr int UnitsPerRow = 8;
constexpr int MaxCells = 1000;  // a window larger than this is cut

int Columns(int units, int scale) { return std::clamp((units * 16 + scale - 1) / scale, 0, MaxCells); }
int Rows(int units) { return std::clamp((units + UnitsPerRow - 1) / UnitsPerRow, 0, MaxCells); }

// A control's cells inside the client area.
struct Box {
  int top, left, bottom, right, middle;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// A control less than two text rows high takes one row: its top one for a
// text, the one through its middle for a button or a check box. Its columns
// are those its units fall into at the scale.
Box BoxOf(const DialogControl& c, int scale) {
  Box box;
  box.top = c.y / UnitsPerRow;
  box.left = c.x * 16 / scale;
  box.right = std::max(box.left, ((c.x + c.cx) * 16 - 1) / scale);
  box.middle = (c.y + c.cy / 2) / UnitsPerRow;
  if (c.cy < 2 * UnitsPerRow) {
    box.bottom = box.top;
  } else {
    box.bottom = std::max(box.top, (c.y + c.cy - 1) / UnitsPerRow);
    box.middle = std::clamp(box.middle, box.top, box.bottom);
  }
  return box;
}

struct Span {
  std::size_t start, length;
};

// Breaks at line ends (CR LF, LF, CR) and wraps at blanks within width.
std::vector<Span> WrapLines(const std::string& text, int width) {
  std::vector<Span> lines;
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::size_t from = start;
    while (end - from > limit) {
      std::size_t cut = text.rfind(' ', from + limit);
      if (cut == std::string::npos || cut <= from) cut = from + limit;
      lines.push_back({from, cut - from});
      from = cut < end && text[cut] == ' ' ? cut + 1 : cut;
    }
    lines.push_back({from, end - from});
    if (end == text.size()) break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// The words of a text (runs between blanks and line ends) all fit in width.
bool WordsFit(const std::string& text, int width) {
  std::size_t word = 0;
  for (const char c : text) {
    word = (c == ' ' || c == '\r' || c == '\n') ? 0 : word + 1;
    if (static_cast<int>(word) > width) return false;
  }
  return true;
}

// The text with its mnemonic underlined, inside its box: one row holds its
// first line, a taller box wraps it at blanks; what is left over is cut.
void DrawText(Canvas& canvas, const Box& box, int row0, const std::string& marked, bool centred,
              std::uint8_t attr) {
  int mnemonicAt = -1;
  const std::string text = DisplayText(marked, &mnemonicAt);
  const bool oneRow = box.Height() == 1;
  const std::vector<Span> lines = WrapLines(text, oneRow ? 1 << 20 : box.Width());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = row0 + static_cast<int>(i);
    if (row > box.bottom) break;
    const Span& span = lines[i];
    std::string line = text.substr(span.start, span.length);
    if (static_cast<int>(line.size()) > box.Width()) line.resize(static_cast<std::size_t>(box.Width()));
    const int col = centred ? box.left + (box.Width() - static_cast<int>(line.size())) / 2 : box.left;
    canvas.Text(row, col, line, attr);
    const auto at = static_cast<std::size_t>(mnemonicAt);
    if (mnemonicAt >= 0 && at >= span.start && at < span.start + line.size())
      canvas.Attr(row, col + static_cast<int>(at - span.start), AttrUnderline);
  }
}

void DrawLabelled(Canvas& canvas, int row, int col, const std::string& prefix,
                  const std::string& marked, const std::string& suffix, std::uint8_t attr) {
  int mnemonicAt = -1;
  const std::string label = DisplayText(marked, &mnemonicAt);
  canvas.Text(row, col, prefix + label + suffix, attr);
  if (mnemonicAt >= 0)
    canvas.Attr(row, col + static_cast<int>(prefix.size()) + mnemonicAt, AttrUnderline);
}

// True when the control's text shows whole in its box.
bool TextFits(const ControlState& state, const Box& box) {
  const DialogControl& control = *state.control;
  const std::string text = DisplayText(state.text);
  const int length = static_cast<int>(text.size());
  switch (control.kind) {
    case ControlKind::AutoCheckBox:
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
      return length + 4 <= box.Width();  // "[X] ", "<[", "]>"
    case ControlKind::GroupBox:
      return text.empty() || length + 2 <= box.Width() - 3;
    case ControlKind::StaticText: {
      // A bordered field holds data of any length: it is wrapped and cut.
      if ((control.style & WS_BORDER) != 0) return true;
      const std::vector<Span> lines = WrapLines(text, box.Height() == 1 ? 1 << 20 : box.Width());
      if (static_cast<int>(lines.size()) > box.Height()) return false;
      for (const Span& line : lines)
        if (static_cast<int>(line.length) > box.Width()) return false;
      return WordsFit(text, box.Width());
    }
    case ControlKind::WhiteRect:
      return true;
  }
  return true;
}

// The narrowest scale from the standard one down to the widest at which every
// text that fits at all fits (the standard scale when none needs it).
int FittingScale(const DialogWindow& dialog) {
  const auto& controls = dialog.Controls();
  std::vector<bool> counts(controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i)
    counts[i] = TextFits(controls[i], BoxOf(*controls[i].control, WidestScale));
  for (int scale = StandardScale; scale > WidestScale; --scale) {
    bool all = true;
    for (std::size_t i = 0; i < controls.size() && all; ++i)
      all = !counts[i] || TextFits(controls[i], BoxOf(*controls[i].control, scale));
    if (all) return scale;
  }
  return WidestScale;
}

// Rows of the client area down to the lowest control's.
int UsedRows(const DialogWindow& dialog) {
  int rows = 0;
  for (const ControlState& state : dialog.Controls())
    rows = std::max(rows, BoxOf(*state.control, StandardScale).bottom + 1);
  return std::min(rows, Rows(dialog.Template().cy));
}

void DrawControl(Canvas& canvas, const ControlState& state, bool focused, int scale) {
  const DialogControl& control = *state.control;
  const Box box = BoxOf(control, scale);
  const std::uint8_t focus = focused ? AttrReverse : 0;
  // Each text stays inside its own box, never on a neighbour or a frame (a
  // one-row button's row is its middle one).
  canvas.Clip(std::min(box.top, box.middle), box.left, std::max(box.bottom, box.middle), box.right);
  switch (control.kind) {
    case ControlKind::AutoCheckBox:
      DrawLabelled(canvas, box.middle, box.left, state.check != 0 ? "[X] " : "[ ] ", state.text,
                   "", focus);
      break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      const bool isDefault = control.kind == ControlKind::DefPushButton;
      const int length = static_cast<int>(DisplayText(state.text).size()) + 4;
      const int col = box.left + std::max(0, (box.Width() - length) / 2);
      DrawLabelled(canvas, box.middle, col, isDefault ? "<[" : "< ", state.text,
                   isDefault ? "]>" : " >", static_cast<std::uint8_t>(focus | (isDefault ? AttrBold : 0)));
      break;
    }
    case ControlKind::StaticText: {
      const bool centred = (control.style & SS_CENTER) != 0;
      if ((control.style & WS_BORDER) == 0) {
        DrawText(canvas, box, box.top, state.text, centred, 0);
      } else if (box.Height() >= 3 && box.Width() >= 3) {
        canvas.Frame(box.top, box.left, box.bottom, box.right);
        const Box inner{box.top + 1, box.left + 1, box.bottom - 1, box.right - 1, box.top + 1};
        DrawText(canvas, inner, inner.top, state.text, centred, 0);
      } else {
        // Too low for a frame: "[text]" on the middle row, cut at the border.
        canvas.Put(box.middle, box.left, '[');
        canvas.Put(box.middle, box.right, ']');
        std::string text = DisplayText(state.text);
        text = text.substr(0, std::min(text.find_first_of("\r\n"), text.size()));
        text.resize(std::min(text.size(), static_cast<std::size_t>(std::max(box.Width() - 2, 0))));
        canvas.Text(box.middle, box.left + 1, text);
      }
      break;
    }
    case ControlKind::GroupBox:
      canvas.Frame(box.top, box.left, box.bottom, box.right);
      canvas.Clip(box.top, box.left + 1, box.top, box.right - 1);
      if (!state.text.empty()) DrawLabelled(canvas, box.top, box.left + 2, " ", state.text, " ", 0);
      break;
    case ControlKind::WhiteRect:
      for (int row = box.top; row <= box.bottom; ++row)
        for (int col = box.left; col <= box.right; ++col) canvas.Put(row, col, ' ', AttrWhite);
      break;
  }
  canvas.Unclip();
}

bool IsBackground(ControlKind kind) {
  return kind == ControlKind::GroupBox || kind == ControlKind::WhiteRect;
}

}  // namespace

DialogLayout LayOutDialog(const DialogWindow& dialog, int maxWidth, int maxHeight) {
  const DialogTemplate& t = dialog.Template();
  DialogLayout layout;
  layout.sixteenthsPerCell = FittingScale(dialog);
  const auto widthAt = [&t](int scale) { return Columns(t.cx, scale) + 2; };
  // As wide as the texts need where the screen allows it, else as wide as it allows.
  while (maxWidth > 0 && layout.sixteenthsPerCell < StandardScale && widthAt(layout.sixteenthsPerCell) > maxWidth)
    ++layout.sixteenthsPerCell;
  layout.width = widthAt(layout.sixteenthsPerCell);
  layout.height = Rows(t.cy) + 2;
  if (maxHeight > 0 && layout.height > maxHeight) layout.height = std::max(maxHeight, UsedRows(dialog) + 2);
  layout.fits = (maxWidth <= 0 || layout.width <= maxWidth) && (maxHeight <= 0 || layout.height <= maxHeight);
  return layout;
}

Canvas RenderDialog(const DialogWindow& dialog) { return RenderDialog(dialog, LayOutDialog(dialog)); }

Canvas RenderDialog(const DialogWindow& dialog, const DialogLayout& layout) {
  const DialogTemplate& t = dialog.Template();
  const int width = layout.width;
  const int height = layout.height;
  Canvas canvas(width, height);

  canvas.Frame(0, 0, height - 1, width - 1);
  for (int col = 1; col < width - 1; ++col) canvas.Attr(0, col, AttrCaption);
  const std::string caption = t.caption != nullptr ? std::string(" ") + t.caption + " " : "";
  if (caption.size() > 2) {
    canvas.Clip(0, 1, 0, width - 2);
    canvas.Text(0, std::max(1, (width - static_cast<int>(caption.size())) / 2), caption,
                AttrCaption);
  }

  // The client area: control coordinates are relative to its first cell.
  // Frames and white areas go first, so that the texts on them stay readable.
  Canvas client(width - 2, height - 2);
  const auto& controls = dialog.Controls();
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < controls.size(); ++i)
      if (IsBackground(controls[i].control->kind) == (pass == 0))
        DrawControl(client, controls[i], static_cast<int>(i) == dialog.Focus(), layout.sixteenthsPerCell);

  canvas.Clip(1, 1, height - 2, width - 2);
  for (int row = 0; row < client.Height(); ++row)
    for (int col = 0; col < client.Width(); ++col) {
      const Cell& cell = client.At(row, col);
      canvas.Put(row + 1, col + 1, cell.ch, cell.attr);
    }
  return canvas;
}

std::vector<std::string> TooSmallNotice(const DialogWindow& dialog, const DialogLayout& layout,
                                        int screenWidth, int screenHeight) {
  const char* caption = dialog.Template().caption;
  const std::string text = "The terminal is too small for the dialog \"" + std::string(caption ? caption : "") +
                           "\": it needs " + std::to_string(layout.width) + " columns and " +
                           std::to_string(layout.height) + " rows, and has " + std::to_string(screenWidth) +
                           " by " + std::to_string(screenHeight) +
                           ". Enlarge it to go on, or press Ctrl+C to end the program.";
  std::vector<std::string> lines;
  for (const Span& span : WrapLines(text, screenWidth > 0 ? screenWidth : 1 << 20))
    lines.push_back(text.substr(span.start, span.length));
  return lines;
}

}  // namespace platform
