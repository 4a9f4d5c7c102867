// The record button bar's one set of rules: which buttons a state allows, and
// the Add/Save and Edit/Revert captions.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

#include "platform/forms/recordbar.h"

TEST(RecordBar, EachRoleFollowsTheState)
{
    using Role = platform::RecordBar::Role;
    QWidget owner;
    auto *row = new QHBoxLayout(&owner);
    platform::RecordBar bar(&owner);
    int moved = 0;
    bar.addNavigation(row, [&moved](int how) { moved = how; });
    bar.add(row, "new", QStringLiteral("Add New"), Role::WhileBrowsing);
    bar.add(row, "save", QStringLiteral("Save"), Role::Save);
    bar.add(row, "add", QStringLiteral("Add"), Role::AddOrSave);
    bar.add(row, "edit", QStringLiteral("Edit"), Role::EditOrRevert);
    struct Case {
        bool editing, any;
        const char *enabled;  // the buttons enabled, in order: first previous next last new save add edit
        const char *add, *edit;
    };
    const Case cases[] = {
        {false, false, "----+-+-", "Add", "Edit"},
        {false, true, "+++++-++", "Add", "Edit"},
        {true, true, "-----+++", "Save", "Revert"},
        {true, false, "-----+++", "Save", "Revert"},
    };
    const char *names[] = {"first", "previous", "next", "last", "new", "save", "add", "edit"};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "editing " << c.editing << ", records " << c.any);
        bar.setEditing(c.editing, c.any);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(bar.button(names[i])->isEnabled(), c.enabled[i] == '+') << names[i];
        EXPECT_EQ(bar.button("add")->text(), c.add);
        EXPECT_EQ(bar.button("edit")->text(), c.edit);
    }
    bar.setEditing(false, true);
    bar.button("last")->click();
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(platform::RecordBar::moveIndex(2, 3, 1), 0);   // past the last: the first
    EXPECT_EQ(platform::RecordBar::moveIndex(0, 3, -1), 2);  // before the first: the last
    EXPECT_EQ(platform::RecordBar::moveIndex(0, 0, 1), -1);
}
