#include "platform/pure/passwd_name.h"

#include <gtest/gtest.h>

namespace tapdek {
namespace {

TEST(PasswdNameTest, NamesTheFirstEntryForTheNumber) {
  const std::string text =
      "# local users\n"
      "root:x:0:0:root:/root:/bin/bash\n"
      "+nisuser:x:1000:1000::/home/nis:/bin/sh\n"
      "-gone:x:1000:1000::/:/bin/sh\n"
      "cut:x:1000\n"
      "odd:x:10a0:0::/:/bin/sh\n"
      ":x:1000:0::/:/bin/sh\n"
      "bbs10:x:10000:10000::/srv/bbs:/bin/sh\n"
      "bbs:x:1000:1000:BBS:/srv/bbs:/bin/sh\n"
      "again:x:1000:1000::/:/bin/sh";
  const struct {
    unsigned long uid;
    const char* name;
  } cases[] = {{0, "root"}, {1000, "bbs"}, {10000, "bbs10"}, {100, ""}, {1, ""}};
  for (const auto& c : cases) EXPECT_EQ(PasswdName(text, c.uid), c.name) << c.uid;
  // The last line needs no line end; an empty file names nobody.
  EXPECT_EQ(PasswdName("door:x:7:7::/:/bin/sh", 7), "door");
  EXPECT_EQ(PasswdName("", 0), "");
}

}  // namespace
}  // namespace tapdek
