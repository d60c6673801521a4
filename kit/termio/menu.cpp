#include "kit/termio/menu.h"

#include <algorithm>
#include <stdexcept>

#include "kit/termio/display_file.h"
#include "kit/termio/keys.h"
#include "kit/termio/output.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

std::string Label(const MenuChoice& choice) { return std::string("[") + choice.key + "] " + choice.text; }

// The choice whose key this is, or the number of choices for none.
size_t Match(const MenuOptions& menu, const DoorKey& key) {
  for (size_t i = 0; i < menu.choices.size(); ++i) {
    if (key.IsKey(menu.choices[i].key)) return i;
  }
  return menu.choices.size();
}

class Bar {
 public:
  Bar(DoorContext& ctx, const MenuOptions& menu) : ctx_(ctx), menu_(menu) {
    for (const MenuChoice& c : menu.choices) width_ = std::max(width_, Label(c).size() + 2);
  }

  void Draw(size_t i, bool lit) {
    const std::string label = Label(menu_.choices[i]);
    const int row = menu_.row + static_cast<int>(i);
    if (lit) {
      DoorColor(ctx_, menu_.bar_fg, menu_.bar_bg);
      DoorPrintAt(ctx_, row, menu_.col, " " + label + std::string(width_ - label.size() - 1, ' '));
      return;
    }
    DoorColor(ctx_, menu_.key_color, Color::kBlack);
    DoorPrintAt(ctx_, row, menu_.col, " " + label.substr(0, 3));
    DoorColor(ctx_, menu_.text_color, Color::kBlack);
    DoorPrint(ctx_, label.substr(3) + std::string(width_ - label.size() - 1, ' '));
  }

  void Move(size_t& at, size_t to) {
    if (to == at) return;
    Draw(at, false);
    Draw(to, true);
    at = to;
  }

 private:
  DoorContext& ctx_;
  const MenuOptions& menu_;
  size_t width_ = 0;
};

size_t WithLightbar(DoorContext& ctx, const MenuOptions& menu) {
  const size_t count = menu.choices.size();
  Bar bar(ctx, menu);
  size_t at = std::min(menu.selected, count - 1);
  for (size_t i = 0; i < count; ++i) bar.Draw(i, i == at);
  for (;;) {
    const DoorKey key = DoorReadKey(ctx);
    if (const size_t hit = Match(menu, key); hit < count) {
      bar.Move(at, hit);
      break;
    }
    if (key.name == KeyName::kEnter) break;
    switch (key.name) {
      case KeyName::kUp: case KeyName::kLeft: bar.Move(at, (at + count - 1) % count); break;
      case KeyName::kDown: case KeyName::kRight: bar.Move(at, (at + 1) % count); break;
      case KeyName::kHome: bar.Move(at, 0); break;
      case KeyName::kEnd: bar.Move(at, count - 1); break;
      default: break;
    }
  }
  DoorColor(ctx, menu.text_color, Color::kBlack);
  DoorLocate(ctx, menu.row + static_cast<int>(count), 1);
  return at;
}

size_t Plain(DoorContext& ctx, const MenuOptions& menu) {
  for (const MenuChoice& c : menu.choices) {
    const std::string label = Label(c);
    DoorColor(ctx, menu.key_color, Color::kBlack);
    DoorPrint(ctx, label.substr(0, 3));
    DoorColor(ctx, menu.text_color, Color::kBlack);
    DoorPrint(ctx, label.substr(3), kNewLine);
  }
  if (!menu.prompt.empty()) DoorPrint(ctx, menu.prompt);
  for (;;) {
    if (const size_t hit = Match(menu, DoorReadKey(ctx)); hit < menu.choices.size()) return hit;
  }
}

}  // namespace

size_t DoorMenu(DoorContext& ctx, const MenuOptions& menu) {
  if (menu.choices.empty()) throw std::logic_error("DoorMenu: a menu without choices");
  if (menu.lightbar == Lightbar::kYes && CallerEmulation(ctx) != Emulation::kAscii) return WithLightbar(ctx, menu);
  return Plain(ctx, menu);
}

}  // namespace tapdek
