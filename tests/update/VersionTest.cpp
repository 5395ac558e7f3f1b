#include "update/UpdateVersion.h"

#include <gtest/gtest.h>

namespace tervano {
namespace {

struct VersionCase {
    const char* current;
    const char* offered;
    bool newer;
};

TEST(IsNewerVersion, ComparesPartByPartAsNumbers) {
    const VersionCase cases[] = {
        {"2.0.9.9", "2.1.0.0", true},
        {"2.1.0.0", "2.1.0.0", false},
        {"2.1.0.0", "2.0.9.9", false},
        // The digits joined into one number would say the opposite of these two.
        {"2.9.0.12", "2.10.0.1", true},
        {"7.9.0.1", "8.0", true},
        {"2.10.0.1", "2.9.0.12", false},
        // Missing parts count as 0; leading zeros do not count.
        {"8.0", "8.0.0.0", false},
        {"8", "8.0.0.1", true},
        {"1.0.0.1", "1.0.0.01", false},
        {"1.0.0.9", "1.0.0.010", true},
        // Blanks around a version are not part of it.
        {"1.2.3.4", " 1.2.3.5 ", true},
        // Parts longer than any integer type still compare.
        {"1.0", "99999999999999999999999.0", true},
        {"99999999999999999999999.0", "99999999999999999999998.9", false},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.current), QString::fromLatin1(c.offered)),
                  c.newer)
            << c.current << " -> " << c.offered;
    }
}

TEST(IsNewerVersion, WhatIsNotADottedListOfNumbersIsNeverNewer) {
    const VersionCase cases[] = {
        {"1.2.3.4", "", false},
        {"", "1.2.3.4", false},
        {"1.2.3.4", "   ", false},
        {"1.2.3.4", "1.2.x.5", false},
        {"1.2.3.a", "9.9", false},
        {"1.2..3", "2", false},
        {"1.2.3.4", "1.2.3.5.", false},
        {"2007.1.0.", "2008", false},
        {"1", "+2", false},
        {"1", "-2", false},
        {"1", "2 (beta)", false},
        {"1", "0x10", false},
    };
    for (const VersionCase& c : cases) {
        EXPECT_FALSE(isNewerVersion(QString::fromLatin1(c.current), QString::fromLatin1(c.offered)))
            << c.current << " -> " << c.offered;
    }
}

} // namespace
} // namespace tervano
