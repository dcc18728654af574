#include <algorithm>

#include "dialog_render.h"

namespace platform {
namespace {

constexpr int UnitsPerColumn = 4;
constexpr int UnitsPerRow = 8;
constexpr int MaxCells = 1000;  // a window larger than this is cut

int Columns(int units) { return std::clamp((units + UnitsPerColumn - 1) / UnitsPerColumn, 0, MaxCells); }
int Rows(int units) { return std::clamp((units + UnitsPerRow - 1) / UnitsPerRow, 0, MaxCells); }

// A control's cells inside the client area.
struct Box {
  int top, left, bottom, right, middle;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// A control less than two text rows high takes one row: its top one for a
// text, the one through its middle for a button or a check box.
Box BoxOf(const DialogControl& c) {
  Box box;
  box.top = c.y / UnitsPerRow;
  box.left = c.x / UnitsPerColumn;
  box.right = std::max(box.left, (c.x + c.cx - 1) / UnitsPerColumn);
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

// The text with its mnemonic underlined; single-row boxes let it run past
// their edges (clipped by the client area), taller ones wrap it inside.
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
    if (!oneRow && static_cast<int>(line.size()) > box.Width())
      line.resize(static_cast<std::size_t>(box.Width()));
    const int col =
        centred ? box.left + (box.Width() - static_cast<int>(line.size())) / 2 : box.left;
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

void DrawControl(Canvas& canvas, const ControlState& state, bool focused) {
  const DialogControl& control = *state.control;
  const Box box = BoxOf(control);
  const std::uint8_t focus = focused ? AttrReverse : 0;
  switch (control.kind) {
    case ControlKind::AutoCheckBox:
      DrawLabelled(canvas, box.middle, box.left, state.check != 0 ? "[X] " : "[ ] ", state.text,
                   "", focus);
      return;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      const bool isDefault = control.kind == ControlKind::DefPushButton;
      const int length = static_cast<int>(DisplayText(state.text).size()) + 4;
      const int col = box.left + (box.Width() - length) / 2;
      DrawLabelled(canvas, box.middle, col, isDefault ? "<[" : "< ", state.text,
                   isDefault ? "]>" : " >", static_cast<std::uint8_t>(focus | (isDefault ? AttrBold : 0)));
      return;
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
      return;
    }
    case ControlKind::GroupBox:
      canvas.Frame(box.top, box.left, box.bottom, box.right);
      if (!state.text.empty()) DrawLabelled(canvas, box.top, box.left + 2, " ", state.text, " ", 0);
      return;
    case ControlKind::WhiteRect:
      for (int row = box.top; row <= box.bottom; ++row)
        for (int col = box.left; col <= box.right; ++col) canvas.Put(row, col, ' ', AttrWhite);
      return;
  }
}

bool IsBackground(ControlKind kind) {
  return kind == ControlKind::GroupBox || kind == ControlKind::WhiteRect;
}

}  // namespace

Canvas RenderDialog(const DialogWindow& dialog) {
  const DialogTemplate& t = dialog.Template();
  const int width = Columns(t.cx) + 2;
  const int height = Rows(t.cy) + 2;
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
        DrawControl(client, controls[i], static_cast<int>(i) == dialog.Focus());

  canvas.Clip(1, 1, height - 2, width - 2);
  for (int row = 0; row < client.Height(); ++row)
    for (int col = 0; col < client.Width(); ++col) {
      const Cell& cell = client.At(row, col);
      canvas.Put(row + 1, col + 1, cell.ch, cell.attr);
    }
  return canvas;
}

}  // namespace platform
