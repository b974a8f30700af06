#pragma once

class QQuickItem;

// Dialogs as assistive technology sees them. Qt 6.4 refuses the Accessible attached property
// on a Popup, so the item a popup shows itself in (the one Qt puts in the window's overlay) is
// set up here, once for every popup of the app: a modal popup that is not a menu reports the
// Dialog role, is named by its `title` and puts its body texts on the bus each time it opens.
// While a modal popup is open, the accessible actions (press, toggle…) of everything it covers
// do nothing, as clicks there do nothing.
// Call before any window is shown, like installAccessiblePressForwarding(); calling it again is
// harmless.
void installAccessibleDialogs();

// Whether an open modal popup of the item's window covers it: the item is outside that popup
// and outside every popup stacked above it.
bool coveredByModalPopup(const QQuickItem *item);
