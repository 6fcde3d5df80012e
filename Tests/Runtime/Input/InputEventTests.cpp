/*
 * Checks that a copied or assigned event holds the same command name as its source, in a separate
 * string when copy-constructed.
 */
#include "Runtime/Input/InputEvent.h"

#include <gtest/gtest.h>

namespace
{
TEST(InputEvent, CopiesOwnTheirCommandName)
{
    InputEvent a(3);
    EXPECT_EQ(a.type, 11);
    EXPECT_EQ(a.displayIndex, 3);
    EXPECT_STREQ(a.GetCommandName(), "");
    a.SetCommandName("Copy");
    a.keyCode = 99;
    InputEvent b(a);
    EXPECT_NE(a.commandName, b.commandName);
    EXPECT_STREQ(b.GetCommandName(), "Copy");
    EXPECT_EQ(b.keyCode, 99);
    InputEvent c(0);
    c.SetCommandName("Paste");
    c = a;
    EXPECT_STREQ(c.GetCommandName(), "Copy");
    // Assignment must not drop the name before reading it.
    c = c;
    EXPECT_STREQ(c.GetCommandName(), "Copy");
}
} // namespace
