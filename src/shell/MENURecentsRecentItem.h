#pragma once
// An added element of the Recents item array "MENURecentsRecentItem": made without text and
// installed in the application's menu bar as the next element of the array, after the elements
// that exist (its Index is one more than the last one's). Whoever makes it sets its text; Close
// takes it out again.

#include "platform/MenuBar.h"

class MENURecentsRecentItem : public MenuItem {
    Q_OBJECT
public:
    // Raises NilObjectException when the application has no menu bar with the item array.
    MENURecentsRecentItem();
};
