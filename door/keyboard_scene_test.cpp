#include "door/keyboard_scene.h"

#include <gtest/gtest.h>

#include "kit/termio/keys.h"
#include "platform/pure/key_decoder.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace tapdek {
namespace {

// A small RIPscrip reader for the commands the scene uses, so that the tests
// look at what a terminal would make of the lines rather than at the bytes.

int Mega(const std::string& digits) {
  int value = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    if (d < 0) ADD_FAILURE() << "not a mega-number digit: " << c;
    value = value * 36 + d;
  }
  return value;
}

struct Command {
  std::string name;  // "1U", "w", "#", ...
  std::string body;  // everything up to the next unescaped "|", escapes kept
  int line;          // 1-based
};

std::vector<Command> Commands(const std::vector<std::string>& scene) {
  std::vector<Command> out;
  for (size_t n = 0; n < scene.size(); ++n) {
    const std::string& line = scene[n];
    EXPECT_EQ(line.substr(0, 2), "!|") << "line " << n + 1;
    for (size_t i = 1; i < line.size();) {
      EXPECT_EQ(line[i], '|') << "line " << n + 1;
      ++i;
      const size_t name_len = (line[i] >= '0' && line[i] <= '9') ? 2 : 1;
      Command c{line.substr(i, name_len), "", static_cast<int>(n + 1)};
      i += name_len;
      while (i < line.size() && line[i] != '|') {
        if (line[i] == '\\' && i + 1 < line.size()) c.body.push_back(line[i++]);
        c.body.push_back(line[i++]);
      }
      out.push_back(c);
    }
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

// "^X" is the control character X - 64; a caret with nothing after it is
// itself.
std::string HostBytes(const std::string& command) {
  std::string out;
  for (size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '^' && i + 1 < command.size()) {
      out.push_back(static_cast<char>(command[++i] - 64));
    } else {
      out.push_back(command[i]);
    }
  }
  return out;
}

struct Button {
  int x, y, w, h, hotkey;
  std::string label, host;
  int line;
};

struct Style {
  int width = 0, height = 0;
};

std::vector<Button> Buttons() {
  std::vector<Button> out;
  Style style;
  for (const Command& c : Commands(KeyboardScene())) {
    if (c.name == "1B") {
      style = {Mega(c.body.substr(0, 2)), Mega(c.body.substr(2, 2))};
    } else if (c.name == "1U") {
      const std::string& b = c.body;
      EXPECT_EQ(b.substr(4, 4), "0000") << "line " << c.line << ": right and bottom come from the style";
      EXPECT_EQ(b.substr(10, 2), "00") << "line " << c.line << ": flags and reserved";
      const std::string text = b.substr(12);
      const size_t a = text.find("<>");
      const size_t z = text.find("<>", a + 2);
      EXPECT_EQ(a, 0u) << "line " << c.line << ": no icon";
      EXPECT_NE(z, std::string::npos) << "line " << c.line;
      out.push_back({Mega(b.substr(0, 2)), Mega(b.substr(2, 2)), style.width, style.height, Mega(b.substr(8, 2)),
                     Unescape(text.substr(a + 2, z - a - 2)), HostBytes(Unescape(text.substr(z + 2))), c.line});
    }
  }
  return out;
}

TEST(KeyboardSceneTest, LinesAreShapedForTransmission) {
  const std::vector<std::string>& scene = KeyboardScene();
  ASSERT_EQ(scene.size(), 42u);
  for (size_t n = 0; n < scene.size(); ++n) {
    const std::string& line = scene[n];
    EXPECT_EQ(line[0], '!') << "line " << n + 1;
    EXPECT_LE(line.size(), 75u) << "line " << n + 1;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "line " << n + 1;
    EXPECT_EQ(line.find("|1K"), n == 0 ? 1u : std::string::npos) << "line " << n + 1;
  }
  EXPECT_EQ(scene[30], "!|1U508G00000W00<>SPACE<> ");
  EXPECT_EQ(std::count(scene[20].begin(), scene[20].end(), '"'), 2);
  EXPECT_EQ(scene[20].find('\\'), std::string::npos);
  // What the door sends: the lines, each on a line of its own, and nothing else.
  std::string sent = "\r\n";
  for (const std::string& line : scene) sent += line + "\r\n";
  EXPECT_EQ(KeyboardSceneText(), sent);
}

TEST(KeyboardSceneTest, SetUpLineAndCreditAreDecodedAsIntended) {
  std::vector<Command> cmds = Commands(KeyboardScene());
  std::vector<std::string> first;
  for (const Command& c : cmds)
    if (c.line == 1) first.push_back(c.name + c.body);
  EXPECT_EQ(first, (std::vector<std::string>{"1K", "*", "w0000270O00", "1B0K0F0201EA0300000F08070000000000000K",
                                              "c0F", "W00", "Y00000100"}));
  // The text window: columns 0..79, rows 0..24 (pixel rows 0..199 in 8 x 8).
  EXPECT_EQ(Mega("27"), 79);
  EXPECT_EQ(Mega("0O"), 24);

  std::vector<Command> last;
  for (const Command& c : cmds)
    if (c.line == 42) last.push_back(c);
  ASSERT_EQ(last.size(), 4u);
  EXPECT_EQ(last[0].name, "@");
  EXPECT_EQ(Mega(last[0].body.substr(0, 2)), 470);
  EXPECT_EQ(Mega(last[0].body.substr(2, 2)), 208);
  const std::string credit = last[0].body.substr(4);
  EXPECT_EQ(credit[0], ' ');
  EXPECT_LE(credit.size(), 21u);
  EXPECT_LE(470 + 8 * static_cast<int>(credit.size()), 640);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(last[i].name + last[i].body, "#");
}

TEST(KeyboardSceneTest, StylesComeInOrderAndDifferOnlyInWidth) {
  std::vector<std::pair<int, int>> widths;  // {line, width}
  for (const Command& c : Commands(KeyboardScene())) {
    if (c.name != "1B") continue;
    const std::string w = c.body.substr(0, 2);
    widths.push_back({c.line, Mega(w)});
    // height 15, centred, flags 1810, bevel 3, colours 0 0 15 8 7, group 0,
    // second flags 0, underline 0, corner 0, reserved 0000 + width.
    EXPECT_EQ(c.body, w + "0F0201EA0300000F0807000000000000" + w) << "line " << c.line;
  }
  EXPECT_EQ(widths, (std::vector<std::pair<int, int>>{{1, 20}, {26, 25}, {28, 45}, {30, 90}, {32, 20}}));
  EXPECT_EQ(Mega("01EA"), 2 + 16 + 256 + 512 + 1024);
}

struct Expected {
  int x, y, w, h, hotkey;
  std::string host;
};

// The keyboard as a sysop would draw it: rows of keys at their left x.
std::map<std::string, Expected> Layout() {
  struct Row {
    int y;
    std::vector<std::pair<std::string, int>> keys;
  };
  const std::vector<Row> rows = {
      {208, {{"ESC", 10}, {"!", 50}, {"@", 80}, {"#", 110}, {"$", 140}, {"%", 170}, {"^", 200}, {"&", 230},
             {"*", 260}, {"(", 290}, {")", 320}, {"_", 350}, {"{", 380}, {"}", 410}, {"BS", 440}}},
      {232, {{"Q", 60}, {"W", 90}, {"E", 120}, {"R", 150}, {"T", 180}, {"Y", 210}, {"U", 240}, {"I", 270},
             {"O", 300}, {"P", 330}, {"[", 360}, {"]", 390}, {"", 420}, {"7", 520}, {"8", 550}, {"9", 580}}},
      {240, {{"^K", 10}, {"^Z", 470}}},
      {256, {{"A", 70}, {"S", 100}, {"D", 130}, {"F", 160}, {"G", 190}, {"H", 220}, {"J", 250}, {"K", 280},
             {"L", 310}, {":", 340}, {"\"", 370}, {"ENTER", 400}, {"4", 520}, {"5", 550}, {"6", 580}}},
      {280, {{"=", 20}, {"Z", 80}, {"X", 110}, {"C", 140}, {"V", 170}, {"B", 200}, {"N", 230}, {"M", 260},
             {",", 290}, {".", 320}, {"?", 350}, {"\\", 380}, {"UP", 450}, {"1", 520}, {"2", 550}, {"3", 580}}},
      {304, {{"+", 10}, {"-", 40}, {";", 90}, {"'", 120}, {"/", 150}, {"SPACE", 180}, {"|", 280}, {"<", 310},
             {">", 340}, {"LFT", 420}, {"DWN", 450}, {"RHT", 480}, {"HME", 520}, {"0", 550}, {"END", 580}}},
  };
  struct Special {
    int w, hotkey;
    std::string host;
  };
  const std::map<std::string, Special> special = {
      {"ESC", {20, 0, "\x1b"}},    {"BS", {20, 8, "\b"}},       {"", {25, 0, "\r"}},
      {"ENTER", {45, 0, "\r"}},    {"SPACE", {90, 32, " "}},    {"LFT", {20, 0, "\x1b[D"}},
      {"DWN", {20, 0, "\x1b[B"}},  {"UP", {20, 0, "\x1b[A"}},   {"RHT", {20, 0, "\x1b[C"}},
      {"HME", {20, 0, "\x1b[H"}},  {"END", {20, 0, "\x1b[K"}},  {"^K", {20, 0, "\x0b"}},
      {"^Z", {20, 0, "\x1a"}},
  };
  std::map<std::string, Expected> out;
  for (const Row& row : rows) {
    for (const auto& [label, x] : row.keys) {
      auto s = special.find(label);
      out[label] = s != special.end() ? Expected{x, row.y, s->second.w, 15, s->second.hotkey, s->second.host}
                                      : Expected{x, row.y, 20, 15, static_cast<unsigned char>(label[0]), label};
    }
  }
  return out;
}

TEST(KeyboardSceneTest, ButtonsStandWhereTheKeyboardHasThem) {
  const std::vector<Button> buttons = Buttons();
  const std::map<std::string, Expected> layout = Layout();
  ASSERT_EQ(layout.size(), 79u);
  ASSERT_EQ(buttons.size(), 79u);
  std::map<std::string, int> seen;
  for (const Button& b : buttons) {
    ++seen[b.label];
    auto it = layout.find(b.label);
    if (it == layout.end()) {
      ADD_FAILURE() << "line " << b.line << ": unexpected key \"" << b.label << "\"";
      continue;
    }
    const Expected& e = it->second;
    EXPECT_EQ(b.x, e.x) << "\"" << b.label << "\" on line " << b.line;
    EXPECT_EQ(b.y, e.y) << "\"" << b.label << "\" on line " << b.line;
    EXPECT_EQ(b.w, e.w) << "\"" << b.label << "\" on line " << b.line;
    EXPECT_EQ(b.h, e.h) << "\"" << b.label << "\" on line " << b.line;
    EXPECT_EQ(b.hotkey, e.hotkey) << "\"" << b.label << "\" on line " << b.line;
    EXPECT_EQ(b.host, e.host) << "\"" << b.label << "\" on line " << b.line;
  }
  for (const auto& [label, count] : seen) EXPECT_EQ(count, 1) << "\"" << label << "\"";
}

TEST(KeyboardSceneTest, NoTwoButtonsOverlap) {
  const std::vector<Button> buttons = Buttons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const Button& a = buttons[i];
    EXPECT_LE(a.x + a.w, 640) << a.label;
    EXPECT_GE(a.y, 208) << a.label;
    EXPECT_LE(a.y + a.h - 1, 318) << a.label;
    for (size_t j = i + 1; j < buttons.size(); ++j) {
      const Button& b = buttons[j];
      const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
      EXPECT_TRUE(apart) << "\"" << a.label << "\" and \"" << b.label << "\"";
    }
  }
}

// The scene's cursor buttons type sequences back to the door: the kit's key
// routines must read each as its key.
TEST(KeyboardSceneKeysTest, CursorButtonsAreReadAsTheirKeys) {
  std::string sent;
  for (const std::string& line : KeyboardScene()) {
    for (const std::string button : {"<>LFT<>", "<>DWN<>", "<>UP<>", "<>RHT<>", "<>HME<>", "<>END<>"}) {
      const size_t at = line.find(button);
      if (at == std::string::npos) continue;
      // The button's text up to the next command; "^[" types ESC.
      std::string text = line.substr(at + button.size());
      text = text.substr(0, text.find('|'));
      for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "^[") == 0) {
          sent += '\x1b';
          ++i;
        } else {
          sent += text[i];
        }
      }
    }
  }
  KeyDecoder decoder = KeyDecoder::ForCaller();
  std::vector<std::string> names;
  for (const std::string& key : decoder.Feed(sent, 0)) names.push_back(KeyText(NameKey(key, KeySide::kCaller)));
  EXPECT_EQ(names, (std::vector<std::string>{"Left", "Down", "Up", "Right", "Home", "End"}));
}

}  // namespace
}  // namespace tapdek
