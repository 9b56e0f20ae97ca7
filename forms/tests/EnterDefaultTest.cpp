// SPDX-License-Identifier: GPL-3.0-or-later
// A list whose double click is not the form's default action leaves Enter
// to the default button; its double click and menu keep their events.
#include "forms/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace forms;

namespace {

TEST(ListEnter, AListThatLeavesEnterToTheDefaultButtonStillAnswersDoubleClicks)
{
    Form f{"F"};
    Control& list = f.add(Kind::List, "lst").multi(MultiSelect::Extended).enterPressesDefault();
    Control& ok = f.add(Kind::Button, "btnOk").caption("OK");
    std::vector<std::string> events;
    list.addItems({"a", "b"});
    list.popupMenu({"Extract"});
    list.onDblClick = [&] { events.push_back("dbl " + std::to_string(list.listIndex())); };
    list.onMenu = [&](int i) { events.push_back("menu " + std::to_string(i)); };
    ok.onClick = [&] { events.push_back("ok"); };
    f.setDefaultButton(&ok);
    f.markShown(true);

    list.clickRow(1);
    ASSERT_TRUE(list.hasFocus());
    f.pressEnter();
    list.doubleClickRow(0);
    list.chooseMenu(0);
    EXPECT_EQ(events, (std::vector<std::string>{"ok", "dbl 0", "menu 0"}));
    EXPECT_TRUE(list.entersDefault());
}

} // namespace
