#include "door/keyboard_scene.h"

#include <array>
#include <string_view>

namespace tapdek {
namespace {

// Drawn at x 470, y 208, right of the BS key; a blank first and at most 21
// characters, so that it ends inside the 640-pixel width.
constexpr std::string_view kCredit = " Tapdek RIP keyboard";

// Raw strings: every backslash below is one byte 92 of the line.
constexpr std::string_view kLines[] = {
    R"x(!|1K|*|w0000270O00|1B0K0F0201EA0300000F08070000000000000K|c0F|W00|Y00000100)x",
    R"x(!|1U0A5S00000000<>ESC<>^[|1U1E5S00000X00<>\!<>\!|1U285S00001S00<>@<>@)x",
    R"x(!|1U325S00000Z00<>#<>#|1U3W5S00001000<>$<>$|1U4Q5S00001100<>%<>%)x",
    R"x(!|1U5K5S00002M00<>^<>^|1U6E5S00001200<>&<>&|1U785S00001600<>*<>*)x",
    R"x(!|1U825S00001400<>(<>(|1U8W5S00001500<>)<>)|1U9Q5S00002N00<>_<>_)x",
    R"x(!|1UAK5S00003F00<>{<>{|1UBE5S00003H00<>}<>}|1U1O6G00002900<>Q<>Q)x",
    R"x(!|1U2I6G00002F00<>W<>W|1U3C6G00001X00<>E<>E|1U466G00002A00<>R<>R)x",
    R"x(!|1U506G00002C00<>T<>T|1U5U6G00002H00<>Y<>Y|1U6O6G00002D00<>U<>U)x",
    R"x(!|1U7I6G00002100<>I<>I|1U8C6G00002700<>O<>O|1U966G00002800<>P<>P)x",
    R"x(!|1UA06G00002J00<>[<>[|1UAU6G00002L00<>]<>]|1U1Y7400001T00<>A<>A)x",
    R"x(!|1U2S7400002B00<>S<>S|1U3M7400001W00<>D<>D|1U4G7400001Y00<>F<>F)x",
    R"x(!|1U5A7400001Z00<>G<>G|1U647400002000<>H<>H|1U6Y7400002200<>J<>J)x",
    R"x(!|1U7S7400002300<>K<>K|1U8M7400002400<>L<>L|1U9G7400001M00<>:<>:)x",
    R"x(!|1U3C8G00001300<>'<>')x",
    R"x(!|1U468G00001B00<>/<>/)x",
    R"x(!|1U7S8G00003G00<>\|<>\|)x",
    R"x(!|1U8M8G00001O00<><<><)x",
    R"x(!|1U9G8G00001Q00<>><>>)x",
    R"x(!|1UAK7S00002K00<>\\<>\\)x",
    R"x(!|1UC85S00000800<>BS<>^H)x",
    R"x(!|1UAA7400000Y00<>"<>")x",
    R"x(!|1U287S00002I00<>Z<>Z|1U327S00002G00<>X<>X)x",
    R"x(!|1U3W7S00001V00<>C<>C|1U4Q7S00002E00<>V<>V|1U5K7S00001U00<>B<>B)x",
    R"x(!|1U6E7S00002600<>N<>N|1U787S00002500<>M<>M|1U827S00001800<>,<>,)x",
    R"x(!|1U8W7S00001A00<>.<>.|1U9Q7S00001R00<>?<>?|1U2I8G00001N00<>;<>;)x",
    R"x(!|1B0P0F0201EA0300000F08070000000000000P)x",
    R"x(!|1UBO6G00000000<><>^M)x",
    R"x(!|1B190F0201EA0300000F080700000000000019)x",
    R"x(!|1UB47400000000<>ENTER<>^M)x",
    R"x(!|1B2I0F0201EA0300000F08070000000000002I)x",
    // The final blank is the space bar's host command.
    R"x(!|1U508G00000W00<>SPACE<> )x",
    R"x(!|1B0K0F0201EA0300000F08070000000000000K)x",
    R"x(!|1UBO8G00000000<>LFT<>^[[D)x",
    R"x(!|1UCI8G00000000<>DWN<>^[[B|1UCI7S00000000<>UP<>^[[A)x",
    R"x(!|1UDC8G00000000<>RHT<>^[[C|1UEG8G00000000<>HME<>^[[H)x",
    R"x(!|1UG48G00000000<>END<>^[[K)x",
    R"x(!|1UFA8G00001C00<>0<>0|1UEG7S00001D00<>1<>1|1UFA7S00001E00<>2<>2)x",
    R"x(!|1UG47S00001F00<>3<>3|1UEG7400001G00<>4<>4|1UFA7400001H00<>5<>5)x",
    R"x(!|1UG47400001I00<>6<>6|1UEG6G00001J00<>7<>7|1UFA6G00001K00<>8<>8)x",
    R"x(!|1UG46G00001L00<>9<>9|1U0A8G00001700<>+<>+|1U148G00001900<>-<>-)x",
    R"x(!|1U0K7S00001P00<>=<>=|1U0A6O00000000<>^K<>^K|1UD26O00000000<>^Z<>^Z)x",
};

constexpr std::string_view kCreditLine[] = {"!|@D25S", kCredit, "|#|#|#"};
constexpr std::string_view kLineEnd = "\r\n";

// The scene as it goes on the line, piece by piece.
template <typename Take>
constexpr void ForEachPiece(Take take) {
  take(kLineEnd);
  for (std::string_view line : kLines) {
    take(line);
    take(kLineEnd);
  }
  for (std::string_view piece : kCreditLine) take(piece);
  take(kLineEnd);
}

constexpr size_t kSceneSize = [] {
  size_t size = 0;
  ForEachPiece([&size](std::string_view piece) { size += piece.size(); });
  return size;
}();

// Joined by the compiler: a call sends read-only bytes, with nothing to
// allocate or relocate at its start.
constexpr std::array<char, kSceneSize> kScene = [] {
  std::array<char, kSceneSize> scene{};
  size_t at = 0;
  ForEachPiece([&](std::string_view piece) {
    for (char c : piece) scene[at++] = c;
  });
  return scene;
}();

}  // namespace

std::string_view KeyboardSceneText() { return {kScene.data(), kScene.size()}; }

const std::vector<std::string>& KeyboardScene() {
  static const std::vector<std::string> scene = [] {
    std::vector<std::string> lines;
    std::string_view rest = KeyboardSceneText().substr(kLineEnd.size());
    for (size_t end; (end = rest.find(kLineEnd)) != std::string_view::npos; rest.remove_prefix(end + kLineEnd.size()))
      lines.emplace_back(rest.substr(0, end));
    return lines;
  }();
  return scene;
}

}  // namespace tapdek
