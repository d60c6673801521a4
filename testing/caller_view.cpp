#include "testing/caller_view.h"

#include <vterm.h>

#include <cstdint>
#include <string>

namespace tapdek::e2e {
namespace {

// Bytes 128 to 255 go in as private-use characters and come back out as the
// bytes, so that the emulator neither drops their high bit nor takes any of
// them for a control.
constexpr uint32_t kHighBase = 0xE000;

void AppendUtf8(std::string& out, uint32_t cp) {
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

}  // namespace

struct CallerView::Impl {
  static constexpr int kRows = 25, kCols = 80;
  Impl() {
    vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, [](const char*, size_t, void*) {}, nullptr);
    screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
  }
  ~Impl() { vterm_free(vt); }
  VTerm* vt;
  VTermScreen* screen;
};

CallerView::CallerView() : impl_(std::make_unique<Impl>()) {}
CallerView::~CallerView() = default;

void CallerView::Feed(std::string_view bytes) {
  std::string utf8;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      utf8 += ch;
    } else {
      AppendUtf8(utf8, kHighBase + b);
    }
  }
  vterm_input_write(impl_->vt, utf8.data(), utf8.size());
}

std::string CallerView::Row(int r) const {
  std::string row(Impl::kCols, ' ');
  for (int c = 0; c < Impl::kCols; ++c) {
    VTermScreenCell cell;
    if (!vterm_screen_get_cell(impl_->screen, VTermPos{r - 1, c}, &cell)) continue;
    const uint32_t ch = cell.chars[0];
    if (ch > 32 && ch < 128) row[c] = static_cast<char>(ch);
    if (ch >= kHighBase + 128 && ch <= kHighBase + 255) row[c] = static_cast<char>(ch - kHighBase);
  }
  return row;
}

}  // namespace tapdek::e2e
