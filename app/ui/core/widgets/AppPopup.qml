import QtQuick
import QtQuick.Controls

// The base of the app's popups, dialogs and sheets: Escape and a tap beside it close it
// unless it says otherwise. The close policy is spelt out here once.
Popup {
    // False: nothing the user does beside the popup's own controls closes it (a forced
    // update, a payment under way, an editor that asks first).
    property bool closesByUser: true
    // False: only Escape closes it; a tap beside it does nothing.
    property bool closesOnPressOutside: true

    // Qt 6.4's QML compiler has no bit-or for flags, so qmllint cannot type-check this binding.
    closePolicy: !closesByUser ? Popup.NoAutoClose : closesOnPressOutside ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.CloseOnEscape // qmllint disable compiler
}
