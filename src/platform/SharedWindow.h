#pragma once
// The one shared instance of a window class: made at its first use while none is open, and
// dropped when the window closes, so that the next use makes a new one.
//
//   AboutBox* box = SharedWindow<AboutBox>::instance();   // makes it, or gives the open one
//   if (auto* p = SharedWindow<PreferencesWD>::instanceIfOpen()) ...
//
// T is a QWidget with a default constructor. The instance is made with Qt::WA_DeleteOnClose:
// closing it deletes it (later, from the event loop); from the moment a close was accepted
// (Qt then clears that attribute) the instance counts as gone. instance() does not show the
// window.

#include <QPointer>
#include <QWidget>

template <class T>
class SharedWindow {
public:
    static T* instance()
    {
        if (T* open = instanceIfOpen())
            return open;
        T* made = new T();
        made->setAttribute(Qt::WA_DeleteOnClose);
        window() = made;
        return made;
    }

    // The open instance, or nullptr when there is none (nothing is made).
    static T* instanceIfOpen()
    {
        QPointer<T>& w = window();
        if (w && !w->testAttribute(Qt::WA_DeleteOnClose))
            w.clear(); // closed, waiting for its deletion
        return w.data();
    }

private:
    static QPointer<T>& window()
    {
        static QPointer<T> w;
        return w;
    }
};
