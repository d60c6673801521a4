#include "platform/pure/key_decoder.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tapdek {
namespace {

using Keys = std::vector<std::string>;

std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// Everything the bytes decode to, a trailing key ending any sequence at once.
Keys Decode(const std::string& bytes, bool utf8 = true) {
  KeyDecoder d(utf8);
  Keys keys = d.Feed(bytes + "q", 0);
  EXPECT_FALSE(keys.empty());
  if (!keys.empty() && keys.back() == "q") keys.pop_back();
  EXPECT_EQ(d.PendingTimeoutMs(0), -1) << testing::PrintToString(bytes);
  return keys;
}

TEST(KeyDecoderTest, KeysAsTerminalsSendThem) {
  const std::pair<std::string, Keys> cases[] = {
      // F1..F10: xterm's SS3 and CSI forms, VT220's, the Linux console's.
      {"\x1bOP", {Ext(59)}},   {"\x1bOQ", {Ext(60)}},   {"\x1bOR", {Ext(61)}},   {"\x1bOS", {Ext(62)}},
      {"\x1b[P", {Ext(59)}},   {"\x1b[11~", {Ext(59)}}, {"\x1b[14~", {Ext(62)}}, {"\x1b[15~", {Ext(63)}},
      {"\x1b[17~", {Ext(64)}}, {"\x1b[19~", {Ext(66)}}, {"\x1b[21~", {Ext(68)}}, {"\x1b[[A", {Ext(59)}},
      {"\x1b[[E", {Ext(63)}},
      // Cursor and paging keys.
      {"\x1b[A", {Ext(72)}},   {"\x1bOB", {Ext(80)}},   {"\x1b[C", {Ext(77)}},   {"\x1bOD", {Ext(75)}},
      {"\x1b[H", {Ext(71)}},   {"\x1bOH", {Ext(71)}},   {"\x1b[1~", {Ext(71)}},  {"\x1b[7~", {Ext(71)}},
      {"\x1b[F", {Ext(79)}},   {"\x1bOF", {Ext(79)}},   {"\x1b[4~", {Ext(79)}},  {"\x1b[8~", {Ext(79)}},
      {"\x1b[5~", {Ext(73)}},  {"\x1b[6~", {Ext(81)}},  {"\x1b[2~", {Ext(82)}},  {"\x1b[3~", {Ext(83)}},
      {"\x1b[1;1A", {Ext(72)}}, {"\x1b[5;1~", {Ext(73)}}, {"\x1bO1P", {Ext(59)}},
      // F11 and F12; ANSI-BBS terminals' End, Insert, PgUp and PgDn.
      {"\x1b[23~", {Ext(133)}}, {"\x1b[24~", {Ext(134)}}, {"\x1b[K", {Ext(79)}},  {"\x1b[@", {Ext(82)}},
      {"\x1b[V", {Ext(73)}},   {"\x1b[U", {Ext(81)}},
      // Ordinary bytes; Backspace either way; NUL is no key.
      {"aZ5 ", {"a", "Z", "5", " "}}, {"\r\t\n", {"\r", "\t", "\n"}}, {"\x7f\b", {"\b", "\b"}},
      {"\x01\x03\x1a\x1c\x1f", {"\x01", "\x03", "\x1a", "\x1c", "\x1f"}}, {std::string("\0", 1), {}},
      // UTF-8: characters of code page 437 as its byte, the rest dropped.
      {"\xc3\xa9", {"\x82"}},  {"\xc2\xa0", {"\xff"}},  {"\xe2\x95\x90", {"\xcd"}}, {"\xe2\x82\xac", {}},
      {"\xe2\x98\xba", {}},    {"\xf0\x9f\x98\x80", {}},
      // Alt is ESC and the key.
      {"\x1bx", {"\x1b", "x"}}, {"\x1b\xc3\xa9", {"\x1b", "\x82"}}, {"\x1b\x1b[A", {"\x1b", Ext(72)}},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(Decode(bytes), want) << testing::PrintToString(bytes);
}

TEST(KeyDecoderTest, EveryOtherSequenceIsDroppedWhole) {
  const std::string cases[] = {
      // Intermediate bytes and private markers (these crashed the library).
      "\x1b[ P", "\x1b[)P", "\x1b[1)A", "\x1b[>P", "\x1b[<0;10;5M", "\x1b[<64;200;1m", "\x1b[?1;2c",
      "\x1b[>0;276;0c", "\x1b[2 q", "\x1b[$~", "\x1b[1$A", "\x1b[0\"p",
      // Modified and unknown keys, reports the door never asked for.
      "\x1b[1;5A", "\x1b[5;3~", "\x1b[1;2P", "\x1b[25~", "\x1b[2K", "\x1b[1;5V", "\x1b[99999999~", "\x1b[1;1;1A",
      "\x1b[12;40R", "\x1b[1;1R", "\x1b[Z", "\x1b[97;5u", "\x1b[200~", "\x1b[1:2A", "\x1bO5A", "\x1bOM",
      "\x1b[[Z", "\x1b[M !!", "\x1b[M\xff\xff\xff",
      // Focus reports.
      "\x1b[I", "\x1b[O",
      // Strings: OSC replies ended by ST or BEL, DCS, APC, PM, SOS.
      "\x1b]11;rgb:0000/0000/0000\x1b\\", "\x1b]10;rgb:ffff/ffff/ffff\x07", "\x1bP1$r0m\x1b\\",
      "\x1bP>|xterm(390)\x1b\\", "\x1b_Gi=1;OK\x1b\\", "\x1b^x\x1b\\", "\x1bXy\x07",
      // Broken UTF-8.
      "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "\x80",
  };
  for (const std::string& bytes : cases) EXPECT_EQ(Decode(bytes), Keys{}) << testing::PrintToString(bytes);
}

TEST(KeyDecoderTest, ABrokenSequenceGivesBackTheControlThatBrokeIt) {
  EXPECT_EQ(Decode("\x1b[12\r"), (Keys{"\r"}));
  EXPECT_EQ(Decode("\x1b[\r"), (Keys{"\x1b", "[", "\r"}));
  EXPECT_EQ(Decode("\x1b[1;5\x1b[B"), (Keys{Ext(80)}));
  EXPECT_EQ(Decode("\x1b]0;title\x1bOP"), (Keys{Ext(59)}));  // a string cut short by a key
  EXPECT_EQ(Decode("\xc3" "a"), (Keys{"a"}));
}

TEST(KeyDecoderTest, Cp437TerminalSendsBytesAsTheyAre) {
  EXPECT_EQ(Decode("\x82\x9a\xcd\xff\x1b[A", false), (Keys{"\x82", "\x9a", "\xcd", "\xff", Ext(72)}));
  EXPECT_EQ(Decode("\x1b[1\x82", false), (Keys{"\x82"}));
}

// A caller's terminal: its bytes are code page 437, and 127 stays 127 for
// the reader to name, while the sysop's decoder makes it Backspace.
TEST(KeyDecoderTest, CallerDecoderKeepsDeleteAndHighBytes) {
  KeyDecoder caller = KeyDecoder::ForCaller();
  EXPECT_EQ(caller.Feed("\x7f\b\x82\xc3\xa9\x1b[K\x1b[3~", 0),
            (Keys{"\x7f", "\b", "\x82", "\xc3", "\xa9", Ext(79), Ext(83)}));
}

TEST(KeyDecoderTest, SequencesSplitAcrossReadsStayWhole) {
  const std::string stream = "\x1b[21~\x1b]11;rgb:0/0/0\x1b\\\x1b[<0;10;5M\xc3\xa9\x1bOA";
  const Keys want{Ext(68), "\x82", Ext(72)};
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    KeyDecoder d;
    Keys got = d.Feed(stream.substr(0, cut), 100);
    EXPECT_EQ(d.Expire(120), Keys{});  // within the timeout nothing is forced
    for (std::string& k : d.Feed(stream.substr(cut), 140)) got.push_back(k);
    EXPECT_EQ(got, want) << cut;
  }
}

TEST(KeyDecoderTest, AnIncompleteSequenceIsTakenAsItStandsOnceItsTimeIsUp) {
  const std::pair<std::string, Keys> cases[] = {
      {"\x1b", {"\x1b"}},          {"\x1b[", {"\x1b", "["}}, {"\x1bO", {"\x1b", "O"}},
      {"\x1bP", {"\x1b", "P"}},    {"\x1b[1;5", {}},         {"\x1b[<0;10;5", {}},
      {"\x1b]11;rgb:00", {}},      {"\x1b]0;x\x1b", {}},     {"\x1b[[", {}},
      {"\x1b[M!", {}},             {"\xe2\x95", {}},
  };
  for (const auto& [bytes, want] : cases) {
    KeyDecoder d;
    EXPECT_EQ(d.Feed(bytes, 1000), Keys{});
    EXPECT_EQ(d.PendingTimeoutMs(1000), KeyDecoder::kSequenceTimeoutMs);
    EXPECT_EQ(d.PendingTimeoutMs(1030), KeyDecoder::kSequenceTimeoutMs - 30);
    EXPECT_EQ(d.Expire(1049), Keys{});
    EXPECT_EQ(d.Expire(1050), want) << testing::PrintToString(bytes);
    EXPECT_EQ(d.PendingTimeoutMs(1050), -1);
    // What comes next is read afresh.
    EXPECT_EQ(d.Feed("\x1b[Bz", 2000), (Keys{Ext(80), "z"}));
  }
  // Bytes arriving after the timeout find the lone ESC already an ESC.
  KeyDecoder d;
  EXPECT_EQ(d.Feed("\x1b", 0), Keys{});
  EXPECT_EQ(d.Feed("[A", 500), (Keys{"\x1b", "[", "A"}));
}

TEST(KeyDecoderTest, ANeverEndingSequenceHoldsNoMoreThanItsBound) {
  KeyDecoder d;
  const std::string digits(4096, '1');
  for (int i = 0; i < 256; ++i) EXPECT_EQ(d.Feed(i == 0 ? "\x1b[" + digits : digits, i), Keys{});
  EXPECT_EQ(d.Feed("~a", 300), (Keys{"a"}));  // too long to be a key
  for (int i = 0; i < 256; ++i) EXPECT_EQ(d.Feed(i == 0 ? "\x1b]" + digits : digits, 400 + i), Keys{});
  EXPECT_EQ(d.Feed("\x07" "b", 700), (Keys{"b"}));
}

}  // namespace
}  // namespace tapdek
