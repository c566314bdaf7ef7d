#pragma once
// The application's menu bar: menus and items known by name, item arrays, and the enabling pass.
//
// A MenuItem is one item; an item with children is a menu. A MenuBar holds the top-level menus
// and can be shown in any number of windows (makeQMenuBar). Items are found by name, compared
// without regard to case; the elements of an item array share a name and differ by Index.
//
// Enabling: before a menu opens and before a shortcut is taken, the bar runs an enabling pass.
// Every item (but one marked always enabled, such as Quit) starts the pass disabled; then every
// item's own EnableMenu runs, then the handlers that claim items: the focused control and its
// ancestors up to their window, then the application. When no window is active, the chain starts
// at the front window that shows this bar (at the control that has that window's focus). Only an
// item that some handler enables can be chosen. A chosen item runs its own Action first; when
// that returns False the command goes to the same chain of handlers (by item name) until one
// returns True.
//
// Shortcuts are Ctrl plus the item's key. They take priority over a text field's own keys, as
// command keys do: Ctrl+C copies through EditCopy when the pass enables it, and reaches the
// field only when no enabled item has that key.
//
// The standard text fields (QLineEdit, QTextEdit, QPlainTextEdit) answer the items "EditCut",
// "EditCopy", "EditPaste" and "EditClear" when they have the focus, and enable Cut, Copy and
// Clear while they hold a selection (Paste is for the application to enable).

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class MenuBar;

class MenuItem : public QObject {
    Q_OBJECT
public:
    // key: the letter (or ",") taken with Ctrl; empty for none. A text "-" makes a separator.
    explicit MenuItem(const QString& name = {}, const QString& text = {}, const QString& key = {});
    ~MenuItem() override;

    QString Name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    QString Text() const { return text_; }
    void setText(const QString& text);
    QString Key() const { return key_; }
    void setKey(const QString& key);
    QKeySequence shortcut() const;
    // The element number in an item array; -1 for an item that is not in one.
    int Index() const { return index_; }
    void setIndex(int index) { index_ = index; }

    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Visible() const;
    void setVisible(bool visible);
    bool Checked() const;
    void setChecked(bool checked);
    bool isSeparator() const { return text_ == QLatin1String("-"); }
    // An item that the enabling pass never disables (Quit).
    bool alwaysEnabled() const { return alwaysEnabled_; }
    void setAlwaysEnabled(bool on);

    // Children (an item with children is a menu). The item takes ownership.
    void Append(MenuItem* child);
    void Insert(int position, MenuItem* child);
    // Takes the child out of this menu and deletes it (once control returns to the event loop).
    void Remove(MenuItem* child);
    int Count() const { return int(children_.size()); }
    MenuItem* Item(int i) const;
    // The direct child of that name (and element index, -1 for the first of the name).
    MenuItem* Child(const QString& name, int index = -1) const;
    MenuItem* parentItem() const { return parent_; }
    // Removes this item from its menu and deletes it.
    void Close();

    // The Qt objects that show the item: its action, and its menu once it has children.
    QAction* action() const { return action_; }
    QMenu* menu() const { return menu_; }

    // The menu bar this item is installed in (through its menus), or none.
    MenuBar* menuBar() const;

protected:
    // The item's own events: EnableMenu at every enabling pass, Action when chosen. Action
    // returns True when it handled the command.
    virtual void EnableMenu() {}
    virtual bool Action() { return false; }

private:
    friend class MenuBar;
    void becomeMenu();
    void applyShortcut();
    void showText();

    QString name_;
    QString text_;
    QString key_;
    int index_ = -1;
    bool alwaysEnabled_ = false;
    QAction* action_ = nullptr;
    QMenu* menu_ = nullptr;
    MenuItem* parent_ = nullptr;
    MenuBar* bar_ = nullptr; // set on top-level menus
    QList<MenuItem*> children_;
};

// The Quit item: always enabled.
class QuitMenuItem : public MenuItem {
    Q_OBJECT
public:
    QuitMenuItem(const QString& name, const QString& text, const QString& key)
        : MenuItem(name, text, key)
    {
        setAlwaysEnabled(true);
    }
};

// Whoever answers and enables menu items: the application, a window, a control. Handlers are
// bound by item name; for an item array the handler receives the element's index.
class MenuCommandTarget {
public:
    virtual ~MenuCommandTarget() = default;

    // This target's part of an enabling pass: enable the items it answers now.
    virtual void EnableMenuItems() {}

    void addMenuHandler(const QString& itemName, std::function<bool(int index)> handler);
    bool hasMenuHandler(const QString& itemName) const;
    // Runs the handler bound to the item's name; False when there is none or it returned False.
    bool runMenuHandler(const QString& itemName, int index);

private:
    QHash<QString, std::function<bool(int)>> handlers_;
};

class MenuBar : public QObject {
    Q_OBJECT
public:
    MenuBar();
    ~MenuBar() override;

    // The application's menu bar (set by the application at start-up).
    static MenuBar* current();
    static void setCurrent(MenuBar* bar);

    // Top-level menus; the bar takes ownership.
    void Append(MenuItem* menu);
    int Count() const { return int(menus_.size()); }
    MenuItem* Item(int i) const;

    // The item of that name at any depth: the first one, or the array element with that index.
    MenuItem* item(const QString& name, int index = -1) const;
    // Every item of that name, in menu order.
    QList<MenuItem*> items(const QString& name) const;
    // Every item of the bar, menus first, depth first.
    QList<MenuItem*> allItems() const;

    // A Qt menu bar showing these menus, for a window (the window takes ownership).
    QMenuBar* makeQMenuBar(QWidget* parent);

    // The application's handlers: last in the chain of every pass and command.
    void setApplicationTarget(MenuCommandTarget* target) { appTarget_ = target; }
    MenuCommandTarget* applicationTarget() const { return appTarget_; }

    // One enabling pass (see the top of this file).
    void runEnablingPass();
    // Chooses an item as the user would: runs a pass first and does nothing when the item is
    // then disabled or hidden. Returns True when the item was enabled and its command ran.
    bool choose(MenuItem* item);
    bool choose(const QString& name, int index = -1);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MenuItem;
    void dispatch(MenuItem* item);
    void adopt(MenuItem* item); // connect an item (and its children) to this bar
    // The handlers of a pass or a command from start (the chain's first widget) up to its window,
    // then the application.
    QList<MenuCommandTarget*> chain(QWidget* start) const;
    QWidget* chainStart() const;

    QList<MenuItem*> menus_;
    QList<QPointer<QMenuBar>> bars_;
    MenuCommandTarget* appTarget_ = nullptr;
    const QEvent* lastOverride_ = nullptr;
    bool lastOverrideTaken_ = false;
};
