#include "base/czech_plural.h"

#include <gtest/gtest.h>

#include <string>

// The three forms of "běh": one run, two to four runs, and the rest, where a
// larger number ending in 2 to 4 still takes the form of five.
TEST(CzechPlural, OneFewAndManyByTheWholeNumber)
{
    const auto form = [](qint64 n) { return std::string(czechPlural(n, "běh", "běhy", "běhů")); };
    EXPECT_EQ(form(0), "běhů");
    EXPECT_EQ(form(1), "běh");
    EXPECT_EQ(form(2), "běhy");
    EXPECT_EQ(form(3), "běhy");
    EXPECT_EQ(form(4), "běhy");
    EXPECT_EQ(form(5), "běhů");
    EXPECT_EQ(form(11), "běhů");
    EXPECT_EQ(form(21), "běhů");
    EXPECT_EQ(form(22), "běhů");
    EXPECT_EQ(form(104), "běhů");
    EXPECT_EQ(form(-1), "běhů");
    EXPECT_EQ(form(Q_INT64_C(4294967298)), "běhů"); // 2 more than 2^32, not 2
}

// Usable where the texts are constants, and with forms of any type.
TEST(CzechPlural, WorksAtCompileTimeAndOnAnyType)
{
    static_assert(czechPlural(3, 1, 2, 3) == 2);
    static_assert(czechPlural(1, 'a', 'b', 'c') == 'a');
    EXPECT_EQ(czechPlural<int>(7, 10, 20, 30), 30);
}
