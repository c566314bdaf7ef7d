// The recent searches: the list, its limit, and the two menus that show it.
#include "mainwindow/RecentButton.h"
#include "core/Globals.h"
#include "shell/Menu.h"
#include "common/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

class RecentButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = MenuBar::current();
        MenuBar::setCurrent(&menu);
        Globals::MenuRecentNum = 0;
        QObject::connect(&button, &RecentButton::LaunchSearch, [this](const QString& s) { launched << s; });
    }
    void TearDown() override { MenuBar::setCurrent(previous); }

    // The texts of the Recents menu's added elements, top to bottom.
    QStringList recentsMenu() const
    {
        QStringList texts;
        for (MenuItem* item : menu.items("MENURecentsRecentItem"))
            if (item->Index() > 0)
                texts << item->Text();
        return texts;
    }
    // The button's menu without its last two items ("-" and "Clear Recents").
    QStringList buttonMenu() const
    {
        QStringList items = button.Items();
        if (!items.isEmpty()) {
            EXPECT_EQ(items.mid(items.size() - 2), (QStringList{"-", "Clear Recents"}));
            items.resize(items.size() - 2);
        }
        return items;
    }
    void chooseInButtonMenu(int index)
    {
        button.popupMenu()->actions().at(index)->trigger();
        testsupport::runUntil([] { return false; }, 20);
    }
    void addAll(std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            button.add(QString::fromUtf8(t));
    }

    MenuBar* previous = nullptr;
    Menu menu;
    RecentButton button;
    QStringList launched;
};

TEST_F(RecentButtonTest, NewestFirstInBothMenusAndAtMostTwenty)
{
    for (int i = 1; i <= 21; ++i)
        button.add(QStringLiteral("word%1").arg(i));
    EXPECT_EQ(button.recents.size(), 20);
    EXPECT_EQ(button.recents.first(), "word2");
    EXPECT_EQ(buttonMenu().first(), "word21");
    EXPECT_EQ(buttonMenu().last(), "word2");
    EXPECT_EQ(recentsMenu(), buttonMenu());
    EXPECT_EQ(Globals::MenuRecentNum, 20);
    EXPECT_TRUE(button.isEnabled());

    // A full list that holds the search already loses its oldest entry and the old copy.
    button.add("WORD10");
    EXPECT_EQ(button.recents.size(), 19);
    EXPECT_EQ(button.recents.last(), "WORD10");
}

TEST_F(RecentButtonTest, CaseMovesAnEntryBlanksDoNot)
{
    addAll({"apple", "pear", "Apple", " pear"});
    EXPECT_EQ(button.recents, (QStringList{"pear", "Apple", " pear"}));
    EXPECT_EQ(recentsMenu(), (QStringList{" pear", "Apple", "pear"}));
}

TEST_F(RecentButtonTest, ChoosingAnEntryTakesItOutAndLaunchesIt)
{
    addAll({"one", "two", "three", "four"});
    chooseInButtonMenu(2); // the third item: "two"
    EXPECT_EQ(launched, QStringList{"two"});
    EXPECT_EQ(button.recents, (QStringList{"one", "three", "four"}));
    EXPECT_EQ(recentsMenu(), (QStringList{"four", "three", "one"}));

    // Element 3 of the Recents menu is the same position as the button's third item.
    button.doSearch(3 - 1);
    EXPECT_EQ(launched.last(), "one");
    EXPECT_EQ(Globals::MenuRecentNum, 2);
}

TEST_F(RecentButtonTest, ClearRecentsEmptiesBothMenus)
{
    addAll({"clear recents", "two"});
    chooseInButtonMenu(1); // an entry that reads like the command is a search
    EXPECT_EQ(launched, QStringList{"clear recents"});
    EXPECT_EQ(button.recents, QStringList{"two"});

    chooseInButtonMenu(int(button.Items().size()) - 1);
    EXPECT_TRUE(button.recents.isEmpty());
    EXPECT_TRUE(button.Items().isEmpty());
    EXPECT_TRUE(recentsMenu().isEmpty());
    EXPECT_EQ(Globals::MenuRecentNum, 0);
    EXPECT_FALSE(button.isEnabled());
    button.Enable(true); // stays disabled while the list is empty
    EXPECT_FALSE(button.isEnabled());
}

TEST_F(RecentButtonTest, AWholeListIsTakenAsItIsAndWrittenOldestFirst)
{
    QStringList list;
    for (int i = 0; i < 25; ++i)
        list << QStringLiteral("w%1").arg(i);
    button.setRecents(list);
    EXPECT_EQ(button.recents, list);
    button.add("new");
    EXPECT_EQ(button.recents.size(), 26); // only a list of exactly 20 loses its oldest
    EXPECT_EQ(Globals::MenuRecentNum, 26);

    button.setRecents({"año", "b"});
    QString written;
    QTextStream stream(&written);
    button.writeDown(stream);
    stream.flush();
    EXPECT_EQ(written, QString::fromUtf8("año\nb\n"));
}

} // namespace
