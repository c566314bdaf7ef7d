/*
 * Keeps one tree of named menu items, shows it in several windows and decides which item may run
 * and who answers it. Opening a menu, choose() and a Ctrl key that matches an item each start an
 * enabling pass; a triggered action then goes through dispatch(), to the item itself, the focused
 * widget and its ancestors, and last the application. Windows share the items' QActions, so a
 * state set once shows in all of them. Code run by a pass or a command may delete items, which is
 * why item pointers are guarded across those calls.
 */
#include "MenuBar.h"

#include "WindowList.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

namespace {

QString nameKey(const QString& name)
{
    return name.toCaseFolded();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The standard text fields' part of the enabling pass and of the commands.
void enableTextFieldItems(QWidget* focus, MenuBar& bar)
{
    bool selection = false;
    bool editable = false;
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        selection = line->hasSelectedText();
        editable = !line->isReadOnly();
    } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        selection = text->textCursor().hasSelection();
        editable = !text->isReadOnly();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        selection = plain->textCursor().hasSelection();
        editable = !plain->isReadOnly();
    } else {
        return;
    }
    // Only switches items on; an item that its own EnableMenu enabled stays so when the field has
    // no selection.
    auto enable = [&bar](const char* name, bool on) {
        if (MenuItem* item = bar.item(QLatin1String(name)); item && on)
            item->setEnabled(true);
    };
    enable("EditCopy", selection);
    enable("EditCut", selection && editable);
    enable("EditClear", selection && editable);
}

bool runTextFieldCommand(QWidget* focus, const QString& name)
{
    enum { None, Cut, Copy, Paste, Clear } command = None;
    if (sameName(name, QLatin1String("EditCut")))
        command = Cut;
    else if (sameName(name, QLatin1String("EditCopy")))
        command = Copy;
    else if (sameName(name, QLatin1String("EditPaste")))
        command = Paste;
    else if (sameName(name, QLatin1String("EditClear")))
        command = Clear;
    if (command == None)
        return false;
    // The result is True even when a read-only field does nothing, so the command stops at the
    // field instead of going on to its parents or the application.
    auto run = [command](auto* field, auto removeSelection) {
        switch (command) {
        case Cut: field->cut(); break;
        case Copy: field->copy(); break;
        case Paste:
            if (!field->isReadOnly())
                field->paste();
            break;
        case Clear:
            if (!field->isReadOnly())
                removeSelection(field);
            break;
        case None: break;
        }
        return true;
    };
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return run(line, [](QLineEdit* f) {
            if (f->hasSelectedText())
                f->del();
        });
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return run(text, [](QTextEdit* f) {
            // textCursor() returns a copy: the removal edits the document, and the copy is then
            // handed back as the field's cursor.
            QTextCursor c = f->textCursor();
            c.removeSelectedText();
            f->setTextCursor(c);
        });
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return run(plain, [](QPlainTextEdit* f) {
            QTextCursor c = f->textCursor();
            c.removeSelectedText();
            f->setTextCursor(c);
        });
    return false;
}

MenuBar* currentBar = nullptr;

} // namespace

// ---------------------------------------------------------------------------------------------
// MenuItem

MenuItem::MenuItem(const QString& name, const QString& text, const QString& key)
    : name_(name), text_(text), key_(key)
{
    action_ = new QAction(this);
    action_->setMenuRole(QAction::NoRole);
    showText();
    applyShortcut();
    connect(action_, &QAction::triggered, this, [this] {
        // An item that is in no bar has nobody to answer it, and triggering it does nothing.
        if (MenuBar* bar = menuBar())
            bar->dispatch(this);
    });
}

MenuItem::~MenuItem()
{
    // The list is emptied and each child's parent is cleared before that child is deleted, so no
    // child being deleted still refers to this item. The children go before menu_, while the menu
    // that shows their actions still exists.
    const QList<MenuItem*> children = children_;
    children_.clear();
    for (MenuItem* child : children) {
        child->parent_ = nullptr;
        delete child;
    }
    delete menu_; // also deletes its menu action when that is action_
}

void MenuItem::setText(const QString& text)
{
    text_ = text;
    showText();
    if (menu_)
        menu_->setTitle(text);
}

void MenuItem::showText()
{
    // A separator shows no text: the styles draw a separator's text beside its line.
    action_->setSeparator(isSeparator());
    action_->setText(isSeparator() ? QString() : text_);
}

void MenuItem::setKey(const QString& key)
{
    key_ = key;
    applyShortcut();
}

QKeySequence MenuItem::shortcut() const
{
    if (key_.isEmpty())
        return {};
    // Qt's key codes for the Latin letters are those of the capitals, so "c" becomes "C" and gives
    // Ctrl+C. Only the first character counts.
    const auto code = Qt::Key(key_.at(0).toUpper().unicode());
    return QKeySequence(QKeyCombination(Qt::ControlModifier, code));
}

void MenuItem::applyShortcut()
{
    action_->setShortcut(shortcut());
    action_->setShortcutContext(Qt::WindowShortcut);
}

bool MenuItem::Enabled() const
{
    return action_->isEnabled();
}

void MenuItem::setEnabled(bool enabled)
{
    action_->setEnabled(enabled);
}

bool MenuItem::Visible() const
{
    return action_->isVisible();
}

void MenuItem::setVisible(bool visible)
{
    action_->setVisible(visible);
}

bool MenuItem::Checked() const
{
    return action_->isChecked();
}

void MenuItem::setChecked(bool checked)
{
    // Qt draws a check mark only for a checkable action; the item turns checkable when first
    // checked and stays so when unchecked.
    if (checked)
        action_->setCheckable(true);
    action_->setChecked(checked);
}

void MenuItem::setAlwaysEnabled(bool on)
{
    alwaysEnabled_ = on;
    if (on)
        setEnabled(true);
}

// Turns a plain item into a menu on its first child; later calls do nothing. From here on action_
// belongs to menu_, and a pointer got earlier from action() refers to a deleted object.
void MenuItem::becomeMenu()
{
    if (menu_)
        return;
    menu_ = new QMenu(text_);
    QAction* old = action_;
    QAction* now = menu_->menuAction();
    now->setMenuRole(QAction::NoRole);
    // A new menu action starts visible; without this a hidden item would appear on gaining a
    // child.
    now->setVisible(old->isVisible());
    // A window's shortcuts reach the menu's items through the menu's own action, so the menu's
    // action takes the plain action's place wherever that was shown.
    for (QObject* object : old->associatedObjects()) {
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            // The old action marks the place, so it has to leave after the new one is in.
            widget->insertAction(old, now);
            widget->removeAction(old);
        }
    }
    action_ = now;
    delete old;
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        if (MenuBar* bar = menuBar())
            bar->runEnablingPass();
    });
}

void MenuItem::Append(MenuItem* child)
{
    Insert(Count(), child);
}

void MenuItem::Insert(int position, MenuItem* child)
{
    becomeMenu();
    // With three children, position 7 becomes 3 and before is null, which makes Qt append;
    // position 1 puts the child before the second one. The list and the QMenu thus keep the same
    // order.
    position = std::clamp(position, 0, Count());
    QAction* before = position < Count() ? children_.at(position)->action_ : nullptr;
    children_.insert(position, child);
    child->parent_ = this;
    menu_->insertAction(before, child->action_);
}

void MenuItem::Remove(MenuItem* child)
{
    if (!children_.removeOne(child))
        return;
    if (menu_)
        menu_->removeAction(child->action_);
    child->parent_ = nullptr;
    // Deleted later because the child may be removing itself from its own Action or handler, whose
    // code is still running.
    child->deleteLater();
}

MenuItem* MenuItem::Item(int i) const
{
    return i >= 0 && i < Count() ? children_.at(i) : nullptr;
}

MenuItem* MenuItem::Child(const QString& name, int index) const
{
    for (MenuItem* child : children_)
        if (sameName(child->name_, name) && (index < 0 || child->index_ == index))
            return child;
    return nullptr;
}

void MenuItem::Close()
{
    // A child goes through its parent, which also drops it from the list. A top-level menu in a
    // bar stays there.
    if (parent_)
        parent_->Remove(this);
    else if (!bar_)
        deleteLater();
}

MenuBar* MenuItem::menuBar() const
{
    const MenuItem* top = this;
    while (top->parent_)
        top = top->parent_;
    return top->bar_;
}

// ---------------------------------------------------------------------------------------------
// MenuCommandTarget

void MenuCommandTarget::addMenuHandler(const QString& itemName, std::function<bool(int)> handler)
{
    // A second handler for the same name replaces the first, whatever the case of the letters.
    handlers_.insert(nameKey(itemName), std::move(handler));
}

bool MenuCommandTarget::hasMenuHandler(const QString& itemName) const
{
    return handlers_.contains(nameKey(itemName));
}

bool MenuCommandTarget::runMenuHandler(const QString& itemName, int index)
{
    auto found = handlers_.constFind(nameKey(itemName));
    if (found == handlers_.constEnd())
        return false;
    const auto handler = found.value(); // a copy: the handler may rebind handlers
    return handler(index);
}

// ---------------------------------------------------------------------------------------------
// MenuBar

MenuBar::MenuBar()
{
    platform::trackWindowOrder();
    if (qApp)
        qApp->installEventFilter(this);
}

MenuBar::~MenuBar()
{
    if (currentBar == this)
        currentBar = nullptr;
    const QList<MenuItem*> menus = menus_;
    menus_.clear();
    for (MenuItem* menu : menus)
        delete menu;
}

MenuBar* MenuBar::current()
{
    return currentBar;
}

void MenuBar::setCurrent(MenuBar* bar)
{
    currentBar = bar;
}

void MenuBar::Append(MenuItem* menu)
{
    menu->bar_ = this;
    menus_.append(menu);
    // Bars made before this menu was added get it too; those whose window has gone are null and
    // skipped.
    for (const QPointer<QMenuBar>& shown : bars_)
        if (shown)
            shown->addAction(menu->action_);
}

MenuItem* MenuBar::Item(int i) const
{
    return i >= 0 && i < Count() ? menus_.at(i) : nullptr;
}

QList<MenuItem*> MenuBar::allItems() const
{
    QList<MenuItem*> all;
    std::function<void(MenuItem*)> walk = [&](MenuItem* item) {
        all.append(item);
        for (MenuItem* child : item->children_)
            walk(child);
    };
    for (MenuItem* menu : menus_)
        walk(menu);
    return all;
}

MenuItem* MenuBar::item(const QString& name, int index) const
{
    for (MenuItem* item : allItems())
        if (sameName(item->name_, name) && (index < 0 || item->index_ == index))
            return item;
    return nullptr;
}

QList<MenuItem*> MenuBar::items(const QString& name) const
{
    QList<MenuItem*> found;
    for (MenuItem* item : allItems())
        if (sameName(item->name_, name))
            found.append(item);
    return found;
}

QMenuBar* MenuBar::makeQMenuBar(QWidget* parent)
{
    auto* shown = new QMenuBar(parent);
    shown->setNativeMenuBar(false);
    for (MenuItem* menu : menus_)
        shown->addAction(menu->action_);
    bars_.append(shown);
    return shown;
}

QWidget* MenuBar::chainStart() const
{
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // No window is active (as on a display without a window manager, where a click does not
    // activate): the window in front that shows this bar, at the control that has its focus.
    for (QWidget* window : platform::windowsFrontToBack())
        for (const QPointer<QMenuBar>& shown : bars_)
            if (shown && shown->window() == window)
                return window->focusWidget() ? window->focusWidget() : window;
    return nullptr;
}

QList<MenuCommandTarget*> MenuBar::chain(QWidget* start) const
{
    QList<MenuCommandTarget*> targets;
    // The start widget comes first, then its ancestors; a dialog's parent window is not asked, as
    // the walk ends at the first window.
    for (QWidget* w = start; w; w = w->parentWidget()) {
        if (auto* target = dynamic_cast<MenuCommandTarget*>(w))
            targets.append(target);
        if (w->isWindow())
            break;
    }
    if (appTarget_)
        targets.append(appTarget_);
    return targets;
}

void MenuBar::runEnablingPass()
{
    QList<QPointer<MenuItem>> all;
    for (MenuItem* item : allItems()) {
        // Items with children keep their state; only the items that can be chosen start the pass
        // switched off.
        if (item->Count() == 0)
            item->setEnabled(item->alwaysEnabled());
        all.append(item);
    }
    // An item's own EnableMenu may hand control to other threads, which may change the menus;
    // items that went away meanwhile are skipped.
    for (const QPointer<MenuItem>& item : all)
        if (item)
            item->EnableMenu();
    // Handlers come after EnableMenu, so where they disagree the last one called, the
    // application's, decides.
    QWidget* start = chainStart();
    if (start)
        enableTextFieldItems(start, *this);
    for (MenuCommandTarget* target : chain(start))
        target->EnableMenuItems();
}

void MenuBar::dispatch(MenuItem* item)
{
    QPointer<MenuItem> guard(item);
    // Copied now because Action() may delete the item. If it did, the command ends there and no
    // handler is asked.
    const QString name = item->name_;
    const int index = item->index_;
    if (item->Action() || !guard)
        return;
    QWidget* start = chainStart();
    for (QWidget* w = start; w; w = w->parentWidget()) {
        // A widget's own handler goes before the built-in text field commands, so a field can
        // replace how EditCopy works; when that handler returns False the built-in copy still
        // runs. The text field commands apply to the start widget only.
        if (auto* target = dynamic_cast<MenuCommandTarget*>(w))
            if (target->runMenuHandler(name, index))
                return;
        if (w == start && runTextFieldCommand(w, name))
            return;
        if (w->isWindow())
            break;
    }
    if (appTarget_)
        appTarget_->runMenuHandler(name, index);
}

bool MenuBar::choose(MenuItem* item)
{
    if (!item || item->Count() > 0)
        return false;
    QPointer<MenuItem> guard(item);
    runEnablingPass();
    if (!guard || !item->Enabled() || !item->Visible())
        return false;
    dispatch(item);
    // True means that the item could be chosen, even if no handler answered the command.
    return true;
}

bool MenuBar::choose(const QString& name, int index)
{
    return choose(item(name, index));
}

bool MenuBar::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
        // The next override may be a new event at the same address, so the remembered one is
        // dropped as soon as a key press or shortcut arrives.
        lastOverride_ = nullptr;
        return false;
    case QEvent::ShortcutOverride:
        break;
    default:
        return false;
    }
    // The override travels from the focused widget up to its window; decide once per event.
    if (event == lastOverride_)
        return lastOverrideTaken_;
    // The answer starts as False so that the early returns below also give it to the widgets
    // further up.
    lastOverride_ = event;
    lastOverrideTaken_ = false;

    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl with the 1 of the number pad compares as Ctrl+1. Shift stays, so Ctrl+Shift+C does not
    // match an item whose key is C.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (!(mods & Qt::ControlModifier))
        return false;
    // Only a window that shows this bar takes its shortcuts.
    QWidget* active = QApplication::activeWindow();
    bool shownHere = false;
    for (const QPointer<QMenuBar>& shown : bars_)
        if (shown && shown->window() == active)
            shownHere = true;
    if (!shownHere)
        return false;
    const QKeySequence pressed(QKeyCombination(mods, Qt::Key(key->key())));
    MenuItem* match = nullptr;
    for (MenuItem* item : allItems())
        if (item->Count() == 0 && !item->key_.isEmpty() && item->shortcut() == pressed)
            match = item;
    if (!match)
        return false;
    QPointer<MenuItem> guard(match);
    // Items hold the state left by the last pass, so a new one has to run before Enabled() is
    // read.
    runEnablingPass();
    // Left unaccepted, the override lets the shortcut reach the item instead of the widget.
    lastOverrideTaken_ = guard && match->Enabled() && match->Visible();
    return lastOverrideTaken_;
}
